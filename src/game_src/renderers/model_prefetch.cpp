/*
 * Parses model files on background threads and hands each result out once to the code that loads
 * the models. The threads claim files in list order through a shared counter and fulfil one
 * promise per file. Take marks a matching file as taken and waits for its result, and
 * ReadModelFile parses on the calling thread when Take has nothing to give.
 */
#include "game_src/renderers/model_prefetch.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "game_src/renderers/character_mesh.h"
#include "gfx_src/obj_loader.h"
#include "gfx_src/obj_vbo.h"
#include "kestel_src/assets.h"
#include "util_src/log.h"
#include "util_src/parallel.h"

namespace game {

gfx::ObjVBO ParseModelFile(model_file_t const& file) {
    switch (file.format) {
        case EModelFormat::ThreeFrames:
            return gfx::ObjVBO::LoadObj3FrameAnimation(file.file);
        case EModelFormat::Character:
            return LoadCharacterModelMesh(file.file);
        case EModelFormat::Obj:
            break;
    }
    return gfx::LoadObjNew(file.file, file.mode, file.flatness);
}

std::optional<gfx::ObjVBO> ModelPrefetch::ParseIfFound(model_file_t const& file) {
    if (!kestel::assets::can_find_vpath(file.file))
        return std::nullopt;
    return ParseModelFile(file);
}

// files_ must be declared before promises_ and taken_, which take their sizes from it. A thread
// count of zero or less still asks for one thread.
ModelPrefetch::ModelPrefetch(std::vector<model_file_t> files, std::int32_t threads, parse_t parse)
    : files_(std::move(files)),
      parse_(std::move(parse)),
      promises_(files_.size()),
      taken_(files_.size(), false) {
    results_.reserve(promises_.size());
    for (auto& promise : promises_)
        results_.push_back(promise.get_future());
    try {
        for (std::int32_t i = 0; i < std::max(threads, 1); ++i)
            threads_.push_back(std::async(std::launch::async, [this] { ParseInOrder(); }));
    } catch (std::system_error const& e) {
        // The threads that did start carry on; with none, every model is parsed by its loading step.
        LOG_W << "Models parse on the loading steps:" << e.what();
    }
}

ModelPrefetch::~ModelPrefetch() {
    // The flag is read only between files, so a parse already begun runs to its end before the
    // members go away.
    stop_.store(true);
    for (auto& thread : threads_)
        thread.wait();
}

void ModelPrefetch::ParseInOrder() {
    // Several models parse side by side here: each one's own loops stay on its thread.
    util::par_inline_scope const serial;
    while (!stop_.load()) {
        // With two threads and three files, indices 0, 1 and 2 go out once each; a draw of 3 or
        // more ends its thread.
        std::size_t const index = next_.fetch_add(1);
        if (index >= files_.size())
            return;
        try {
            promises_[index].set_value(parse_(files_[index]));
        } catch (...) {
            // The exception is rethrown by get() in Take, on the thread that wants the model.
            promises_[index].set_exception(std::current_exception());
        }
    }
}

std::optional<gfx::ObjVBO> ModelPrefetch::Take(model_file_t const& file) {
    std::size_t index = files_.size();
    // Without threads no promise would be fulfilled, and get() would block forever.
    if (!threads_.empty()) {
        std::lock_guard const lock(taken_mutex_);
        // A file listed twice can be taken twice; a third request misses.
        for (std::size_t i = 0; i < files_.size(); ++i)
            if (!taken_[i] && files_[i] == file) {
                taken_[i] = true;
                index = i;
                break;
            }
    }
    if (index == files_.size()) {
        misses_.fetch_add(1);
        return std::nullopt;
    }
    // The lock is already released, so a slow parse does not hold up other takers.
    std::optional<gfx::ObjVBO> model = results_[index].get();
    if (!model)
        misses_.fetch_add(1);
    return model;
}

std::vector<std::string> ModelPrefetch::untaken() const {
    std::vector<std::string> files;
    std::lock_guard const lock(taken_mutex_);
    for (std::size_t i = 0; i < files_.size(); ++i)
        if (!taken_[i])
            files.push_back(files_[i].file);
    return files;
}

gfx::ObjVBO ReadModelFile(ModelPrefetch* ahead, model_file_t const& file) {
    if (ahead != nullptr)
        if (std::optional<gfx::ObjVBO> model = ahead->Take(file))
            return std::move(*model);
    return ParseModelFile(file);
}

}  // namespace game
