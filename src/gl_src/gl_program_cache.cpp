/*
 * Stores shader cache entries in a hopscotch hash table keyed by an inline copy of the full name,
 * behind a pointer that keeps the table type out of the header. Lookups and insertions build that
 * key first, so an over-long name fails there. Moving a cache leaves the source without a table:
 * queries then report nothing, while insert and reserve create a new one.
 */
#include "gl_src/gl_program_cache.h"

#include <tsl/hopscotch_map.h>

#include <cstring>
#include <utility>

#include "util_src/exception.h"

namespace gl {
namespace {

// A name of at most N - 1 characters stored inline with its terminator, so a lookup allocates
// nothing.
template <std::size_t N>
struct static_string {
    explicit static_string(std::string_view std_str) {
        // The strict bound leaves room for the terminator: with N = 128 a name of 127 characters
        // fits and one of 128 fails. It comes before the copy, which has no bound of its own.
        KESTEL_ASSERT_MSG(std_str.size() < N, "std_str" << std_str.size() << N);
        std::memcpy(chars, std_str.data(), std_str.size());
        length = std_str.size();
    }
    std::string_view view() const { return {chars, length}; }
    friend bool operator==(static_string const& a, static_string const& b) { return a.view() == b.view(); }

    char chars[N] = {};
    std::size_t length = 0;
};

using key_t = static_string<GLProgramCache::kKeyCapacity>;

struct key_hash_t {
    std::size_t operator()(key_t const& key) const { return static_cast<std::size_t>(name_hash(key.view())); }
};

}  // namespace

// The mapped value is owned through a pointer: hopscotch hashing moves values between buckets on
// insertion and growth, and holders handed out by the fetcher must stay where they are.
struct GLProgramCache::impl {
    tsl::hopscotch_map<key_t, std::unique_ptr<ShaderCacheEntry>, key_hash_t> map{kInitialBuckets};

    impl() { map.max_load_factor(kMaxLoadFactor); }
};

GLProgramCache::GLProgramCache() : impl_(std::make_unique<impl>()) {}
GLProgramCache::GLProgramCache(GLProgramCache&& other) noexcept = default;
GLProgramCache& GLProgramCache::operator=(GLProgramCache&& other) noexcept = default;
GLProgramCache::~GLProgramCache() = default;

ShaderCacheEntry* GLProgramCache::find(std::string_view full_name) {
    return const_cast<ShaderCacheEntry*>(std::as_const(*this).find(full_name));
}

ShaderCacheEntry const* GLProgramCache::find(std::string_view full_name) const {
    key_t const key(full_name);
    if (!impl_) return nullptr;
    auto const it = impl_->map.find(key);
    return it == impl_->map.end() ? nullptr : it->second.get();
}

ShaderCacheEntry& GLProgramCache::insert(ShaderCacheEntry entry) {
    key_t const key(entry.full_name);
    if (!impl_) impl_ = std::make_unique<impl>();
    auto const it = impl_->map.try_emplace(key, nullptr).first;
    // The pointer is null only under a new name, so the argument is moved in just then; otherwise
    // it is dropped. it.value() is needed because the iterator's -> gives const access to the
    // mapped value.
    if (!it->second) it.value() = std::make_unique<ShaderCacheEntry>(std::move(entry));
    return *it->second;
}

void GLProgramCache::clear() {
    if (impl_) impl_->map.clear();
}

std::size_t GLProgramCache::size() const { return impl_ ? impl_->map.size() : 0; }

std::size_t GLProgramCache::bucket_count() const { return impl_ ? impl_->map.bucket_count() : 0; }

void GLProgramCache::for_each(std::function<void(ShaderCacheEntry const&)> const& fn) const {
    if (!impl_)
        return;
    for (auto const& [key, entry] : impl_->map)
        fn(*entry);
}

void GLProgramCache::for_each(std::function<void(ShaderCacheEntry&)> const& fn) {
    if (!impl_)
        return;
    // fn may edit an entry but must not insert or clear, since that would change the table during
    // the walk.
    for (auto const& [key, entry] : impl_->map)
        fn(*entry);
}

void GLProgramCache::reserve(std::size_t n) {
    if (!impl_)
        impl_ = std::make_unique<impl>();
    // The table allows for the load factor itself: 100 entries at 0.9 ask for at least 112
    // buckets.
    impl_->map.reserve(n);
}

}  // namespace gl
