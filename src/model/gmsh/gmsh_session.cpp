#include "model/gmsh/gmsh_session.h"

#include <gmsh.h>

#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <TCollection_AsciiString.hxx>

namespace quarzel {

namespace {

struct KernelMessage {
  std::string text;
  bool error;
};

// The CAD kernel prints through printers of its default messenger (colour codes and transfer
// statistics on standard output); this one keeps its warnings and errors for the caller.
class KernelMessageCollector : public Message_Printer {
 public:
  std::vector<KernelMessage> messages;

 protected:
  void send(const TCollection_AsciiString& text, const Message_Gravity gravity) const override {
    auto* self = const_cast<KernelMessageCollector*>(this);
    self->messages.push_back({text.ToCString(), gravity >= Message_Fail});
  }
};

Handle(KernelMessageCollector) kernel_messages;

// The kernel frames its messages in asterisks ("**** ERR StepFile : ... ****").
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of("* \t\r\n");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of("* \t\r\n");
  return text.substr(first, last - first + 1);
}

bool starts_with(const std::string& text, const char* prefix, std::string& rest) {
  const std::string p(prefix);
  if (text.compare(0, p.size(), p) != 0) return false;
  rest = text.substr(p.size());
  return true;
}

// Options are set on every use, since the library keeps them for the whole process.
// The library is initialised once and never finalised: another user of it in the process (a
// test making its fixtures) initialises it too, which the library takes as a no-op.
void prepare_library() {
  static bool initialised = false;
  if (!initialised) gmsh::initialize(0, nullptr, false);
  initialised = true;
  gmsh::option::setNumber("General.Terminal", 0);
  // An error must not throw out of the library: a file it was reading stays marked as being read
  // and every later file is refused.
  gmsh::option::setNumber("General.AbortOnError", 0);
  gmsh::option::setNumber("General.NumThreads", 1);
  const Handle(Message_Messenger)& messenger = Message::DefaultMessenger();
  messenger->ChangePrinters().Clear();
  if (kernel_messages.IsNull()) {
    kernel_messages = new KernelMessageCollector();
    kernel_messages->SetTraceLevel(Message_Warning);
  }
  messenger->AddPrinter(kernel_messages);
}

}  // namespace

std::mutex& gmsh_session_mutex() {
  static std::mutex mutex;
  return mutex;
}

bool begin_gmsh_use(std::string& error) {
  try {
    prepare_library();
  } catch (const std::string& e) {
    error = "the Gmsh library cannot be initialised: " + e;
    return false;
  } catch (const std::exception& e) {
    error = std::string("the Gmsh library cannot be initialised: ") + e.what();
    return false;
  }
  gmsh::logger::stop();
  gmsh::clear();
  gmsh::logger::start();
  kernel_messages->messages.clear();
  return true;
}

bool take_gmsh_messages(std::vector<std::string>& warnings, std::string& error) {
  std::vector<std::string> log;
  gmsh::logger::get(log);
  gmsh::logger::stop();
  gmsh::logger::start();
  std::string library_error, kernel_failure;
  for (const std::string& line : log) {
    std::string rest;
    if (starts_with(line, "Error: ", rest) && library_error.empty()) library_error = rest;
    if (starts_with(line, "Warning: ", rest)) warnings.push_back(rest);
  }
  // The kernel's own failure says why the library could not read a file; when the library
  // read it all the same, the kernel's complaint is a warning.
  for (const KernelMessage& m : kernel_messages->messages) {
    const std::string text = trimmed(m.text);
    if (text.empty()) continue;
    if (m.error && kernel_failure.empty())
      kernel_failure = text;
    else
      warnings.push_back(text);
  }
  kernel_messages->messages.clear();
  if (library_error.empty()) {
    if (!kernel_failure.empty()) warnings.push_back(kernel_failure);
    return true;
  }
  if (error.empty())
    error = kernel_failure.empty() ? library_error : library_error + " (" + kernel_failure + ")";
  return false;
}

}  // namespace quarzel
