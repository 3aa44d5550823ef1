/*
 * Holds the registered application pointer, atomic for use across threads, without owning it.
 */
#include "net/client/game_app.h"

#include <atomic>

namespace {
std::atomic<IGameApp*> g_app{nullptr};
}

IGameApp* GetGameApp() { return g_app.load(); }
void SetGameApp(IGameApp* app) { g_app.store(app); }
