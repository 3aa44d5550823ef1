// qubo_client: the application's one global and the program's entry. The global is made before
// main, so the display (and the screen size the application asks for) exists already then.
#include <malloc.h>

#include "client/client_main.h"
#include "client/main_frame.h"
#include "client/qubo_app.h"
#include "net/client/comm_thread.h"

CQuboApp theApp;

// Classes the application makes by name live in static libraries; naming them here links them
// into the program, so their run-time classes are registered before the start asks for them.
[[gnu::used]] static const CRuntimeClass* const kClassesMadeByName[] = {RUNTIME_CLASS(CGameCommThread),
                                                                        RUNTIME_CLASS(CMainFrame)};

// One allocator arena for every thread, set before any global is made (the application's global
// starts the display thread): each further arena keeps the memory its thread freed, a few hundred
// KB apiece, while the program's few threads seldom allocate at the same moment.
[[gnu::constructor(101)]] static void OneAllocatorArena() { mallopt(M_ARENA_MAX, 1); }

int main(int argc, char** argv) {
  // Window buffers, pictures and the copies a paint hands to the display are hundreds of KB to
  // megabytes each and come and go with sizes and paints. Blocks from 128 KiB up are mapped on
  // their own, so what is freed goes back to the system at once; left to itself the allocator
  // raises that limit after the first such block is freed and keeps the heap grown.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  return ClientMain(argc, argv);
}
