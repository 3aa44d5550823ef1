// qubo_client: the application's one global and the program's entry. The global is made before
// main, so the display (and the screen size the application asks for) exists already then.
#include "client/client_main.h"
#include "client/main_frame.h"
#include "client/qubo_app.h"
#include "net/client/comm_thread.h"

CQuboApp theApp;

// Classes the application makes by name live in static libraries; naming them here links them
// into the program, so their run-time classes are registered before the start asks for them.
[[gnu::used]] static const CRuntimeClass* const kClassesMadeByName[] = {RUNTIME_CLASS(CGameCommThread),
                                                                        RUNTIME_CLASS(CMainFrame)};

int main(int argc, char** argv) { return ClientMain(argc, argv); }
