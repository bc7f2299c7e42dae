/*
 * Queues the work that gets the catalogue's GL programs into the program cache, either from a
 * stored blob or from their sources. LoadShaders builds one shared state object, and the five
 * queued steps pass their results along through it: the read step sets the key and the source, and
 * the later steps branch on that source. File reading and hashing input are prepared in async
 * steps, while cache changes and GL calls stay in the plain steps and in the small tasks added per
 * program. The order matters, because the snapshot is taken from whatever the cache holds once the
 * earlier steps have filled it.
 */
#include "game_src/loading/load_shaders.h"

#include <memory>
#include <optional>

#include "gl_src/gl_global_state.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/shader_blob.h"
#include "kestel_src/assets.h"
#include "kestel_src/storage.h"
#include "aawait_src/asyncawait.h"
#include "util_src/log.h"

namespace game::ns_loaders {
namespace {

using aawait::queue_adder;

enum class EShaderLoadSource { Blob = 0, Sources = 1 };

// What the build is, for the blob's key: programs linked by one build may not suit another.
constexpr char const* kBuildId = ZUV_BUILD_ID;

// Shared by the five steps; each step runs alone (the queue runs one step at a time).
struct shader_load_t {
    std::vector<std::string> catalogue;
    std::string file_name;
    std::string gl_renderer;
    std::string gl_version;
    std::uint64_t key = 0;
    // Starts as Sources, so the blob path is taken only after a read that yielded a usable cache.
    EShaderLoadSource source = EShaderLoadSource::Sources;
    std::optional<gl::GLProgramCache> blob_cache;
    std::vector<unsigned char> snapshot;
};

// The stage sources of every catalogue program the assets have, in catalogue order.
std::vector<std::string> CatalogueSources(std::vector<std::string> const& catalogue) {
    gl::shader_files_t const files = gl::asset_shader_files();
    std::vector<std::string> sources;
    for (std::string const& name : catalogue) {
        std::optional<std::string> const vpath = files.find_vpath(gl::ShaderFileName(name));
        std::optional<std::string> text = vpath ? files.load_text(*vpath) : std::nullopt;
        // A program without a file adds nothing to the list, so supplying its file later changes
        // the key's input.
        if (!text)
            continue;
        gl::program_stages_t const stages =
            gl::BuildProgramStages(name, std::move(*text), files, gl::GLShaderFetcher::scrambled_sources);
        // Three entries per program: two programs found give six strings, in catalogue order.
        sources.push_back(name);
        sources.push_back(stages.vertex);
        sources.push_back(stages.fragment);
    }
    return sources;
}

void ShaderBlobRead(shader_load_t& s) {
    // Computed even when no blob exists, since the snapshot step stores the new blob under this
    // same key.
    s.key = gl::ShaderBlobKey(CatalogueSources(s.catalogue), s.gl_renderer, s.gl_version, kBuildId);
    std::optional<std::vector<unsigned char>> const bytes = kestel::storage::read(s.file_name);
    // Empty both when the file could not be read and when ReadShaderBlob rejects the bytes for
    // this key; either case leads to Sources.
    s.blob_cache = bytes ? gl::ReadShaderBlob(*bytes, s.key) : std::nullopt;
    s.source = s.blob_cache ? EShaderLoadSource::Blob : EShaderLoadSource::Sources;
    LOG_I << "ShaderBlobRead" << (s.blob_cache ? 1 : 0);
}

void CompileFromBlob(shader_load_t& s, queue_adder adder) {
    if (s.source != EShaderLoadSource::Blob || !s.blob_cache)
        return;
    gl::GLProgramCache& cache = gl::GLGlobalState::instance().program_cache_;
    std::vector<std::string> names;
    int total = 0;
    int binaries = 0;
    s.blob_cache->for_each([&](gl::ShaderCacheEntry& entry) {
        if (!entry.program)
            return;
        // Counted before the cache check: with 10 programs in the blob and 2 already cached, the
        // log says 10 but 8 tasks are added.
        ++total;
        binaries += entry.program->binary().bytes_.empty() ? 0 : 1;
        if (cache.find(entry.full_name))
            return;  // built already (the loading screen's own programs): it stays
        // The name is copied before the entry is moved into the cache on the next line.
        names.push_back(entry.full_name);
        cache.insert(std::move(entry));
    });
    s.blob_cache.reset();
    LOG_I << "Total shaders" << total;
    LOG_I << "Binary shaders" << binaries;
    for (std::string const& name : names) {
        gl::ShaderCacheEntry* entry = cache.find(name);
        bool const has_binary = !entry->program->binary().bytes_.empty();
        if (!has_binary)
            LOG_W << "Shader missing binary data";
        // The task captures the name and looks the entry up again when it runs, so it holds no
        // pointer into the cache in between.
        adder.add(has_binary ? "Parse binary shader" : "Compile shader", [name, has_binary](queue_adder) {
            gl::ShaderCacheEntry* e = gl::GLGlobalState::instance().program_cache_.find(name);
            if (!e || !e->program)
                return;
            e->program->compileGL();
            if (!has_binary && !e->program->is_ready())
                LOG_W << "Uncompiled" << name;
        });
    }
}

void PreloadShaders(shader_load_t const& s, queue_adder adder) {
    for (std::string const& name : s.catalogue) {
        LOG_I << "Could not skip" << name;
        // This step runs off the GL thread, so it only queues; the cache check and the GL load
        // wait for the task. Programs that came from the blob are found there and left alone.
        adder.add("Load Shader", [name](queue_adder) {
            gl::GLShaderFetcher::EnsureCache();
            if (gl::GLShaderFetcher::HasShader(name))
                return;
            if (kestel::assets::can_find_vpath(gl::ShaderFileName(name)))
                gl::GLShaderFetcher::load_GL(name);
        });
    }
}

void ShaderBlobWrite(shader_load_t& s) {
    if (s.source != EShaderLoadSource::Sources)
        return;
    bool const written = kestel::storage::write(s.file_name, s.snapshot);
    // Frees the bytes whether or not the write succeeded; a failed write is only logged, and the
    // programs already built are unaffected.
    s.snapshot.clear();
    LOG_I << "ShaderBlobWrite" << (written ? 1 : 0);
}

}  // namespace

void LoadShaders(aawait::asyncawait& queue, int quality, std::vector<std::string> catalogue) {
    // Each step's lambda holds a reference, which keeps the state alive after this function
    // returns.
    auto const s = std::make_shared<shader_load_t>();
    s->catalogue = std::move(catalogue);
    s->file_name = gl::ShaderBlobFileName(quality);
    s->gl_renderer = gl::GLRendererGL();
    s->gl_version = gl::GLVersionGL();
    queue.add_async("Preloading binary shader data.", [s](queue_adder) { ShaderBlobRead(*s); });
    queue.add("Compiling shaders", [s](queue_adder adder) { CompileFromBlob(*s, std::move(adder)); });
    queue.add_async("Preloading shaders", [s](queue_adder adder) { PreloadShaders(*s, std::move(adder)); });
    queue.add("Free up compiler resources", [s](queue_adder) {
        gl::ReleaseShaderCompilerGL();
        // The snapshot is taken here, on the GL thread that owns the cache; the write runs beside it.
        if (s->source == EShaderLoadSource::Sources)
            s->snapshot = gl::WriteShaderBlob(gl::GLGlobalState::instance().program_cache_, s->key);
    });
    queue.add_async("Save Binary Shader Blob", [s](queue_adder) { ShaderBlobWrite(*s); });
}

}  // namespace game::ns_loaders
