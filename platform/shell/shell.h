// What the program asks of the desktop around it: starting another program, opening a web
// address in the browser, the machine's network adapters (for its id) and the system folder that
// holds the platform's install record. Starting and opening go through one small interface,
// `Shell`, so that tests put a recording fake in its place and never open a browser.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Shell {
 public:
  virtual ~Shell() = default;
  // Starts `program` with `arguments` (argv[1] on), with no descriptor of ours but the standard
  // three, and reaps it when it ends (no zombie). The process id, or 0 when it could not start.
  virtual int StartProcess(const std::string& program, const std::vector<std::string>& arguments) = 0;
  // Opens an http or https address with the browser command, without a shell. False for any
  // other address or when the command cannot start (why it cannot is printed only on a verbose
  // run: the caller tells the player).
  virtual bool OpenWebAddress(const std::string& address) = 0;
};

// The process-wide shell: the real one (posix_spawn) until a test sets another.
Shell& GetShell();
// Replaces the process-wide shell; returns the previous one. Null puts the real one back.
std::unique_ptr<Shell> SetShell(std::unique_ptr<Shell> shell);
std::unique_ptr<Shell> CreatePosixShell();

// The browser command the real shell runs with the address as its last argument, split into
// words at blanks (quotes group): QUBO_BROWSER when set, else "xdg-open".
void SetBrowserCommand(std::string command);
std::string GetBrowserCommand();

// Waits until the process started by a shell has ended and was reaped; false after timeoutMs
// (or for a process id no shell started).
bool WaitForProcessEnd(int pid, int timeoutMs);
// Waits until every process the shells started so far has ended and was reaped; false after
// timeoutMs.
bool WaitForStartedProcesses(int timeoutMs);

// The running program's own file (what starts it again).
std::string GetProgramFile();

// An address starting "http://" or "https://" (the scheme in any case) with something after it.
bool IsWebAddress(std::string_view address);

// A command line split into words the way the program's own command lines are written: blanks
// separate words, double quotes group blanks into a word and are dropped.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The fake for tests: records every call and answers as told, starting nothing.
class RecordingShell final : public Shell {
 public:
  struct Start {
    std::string program;
    std::vector<std::string> arguments;
  };
  int StartProcess(const std::string& program, const std::vector<std::string>& arguments) override {
    starts.push_back({program, arguments});
    return startResult;
  }
  bool OpenWebAddress(const std::string& address) override {
    addresses.push_back(address);
    return IsWebAddress(address) && openResult;
  }
  std::vector<Start> starts;
  std::vector<std::string> addresses;
  int startResult = 4242;  // the pretend process id; 0 makes every start fail
  bool openResult = true;
};

// One network adapter as the system lists it.
struct NetworkAdapter {
  std::string name;
  bool ethernet = false;  // an Ethernet-type link (loopback is not)
  bool loopback = false;
  bool physical = false;  // backed by a device (not a bridge, tunnel or virtual pair)
  std::vector<std::uint8_t> address;
};
// The adapters under `root` (the system's "class/net" folder; settable for tests), physical
// ones first, each group by name. False when the folder cannot be read.
bool ListNetworkAdapters(std::vector<NetworkAdapter>* out, const std::string& root = "/sys/class/net");

// The folder of the platform's install record, ending in '/': the one set, else QUBO_SYSTEM_DIR,
// else $XDG_CONFIG_HOME/qubo/, else $HOME/.config/qubo/. It is made when missing.
std::string GetSystemDirectory();
// Sets it (tests); an empty text goes back to the default.
void SetSystemDirectory(std::string folder);

}  // namespace platform
