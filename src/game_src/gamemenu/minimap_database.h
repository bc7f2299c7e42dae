#pragma once
// The piste map's cache of scene infos and minimap data of every mountain, filled in the background
// by its loader queue. Only the queue that the globals wait for at shut-down exists so far; the
// caches join it with the minimap.

#include "kestel_src/async_que.h"

namespace game {

class MinimapDatabase {
public:
    // Returns once every queued load has finished.
    void Wait() { loader_que_.wait(); }

private:
    kestel::async_que loader_que_;
};

}  // namespace game
