#include "qel/core/events.h"

#include "qel/core/exceptions.h"
#include "qel/core/process.h"
#include "qel/core/report.h"
#include "qel/core/utils.h"
#include "qel/platform/mainloop.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace Qel {

class MessageWindow::ExcCreateFailed : public Win32::OsException {
public:
  ExcCreateFailed() : Win32::OsException("QelMessageWindow creation failed") {}
};

namespace {

// Guards the installed dispatcher while it is used or replaced.
std::recursive_mutex& dispatcher_lock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}
EventDispatcher* installed_dispatcher = nullptr;
std::atomic<int32> last_receiver_id{0};

}  // namespace

// ---------------------------------------------------------------- Event

Event::Event(uint32 type, EventReceiver* receiver)
    : type_(type),
      receiver_(receiver),
      receiver_id_(InstanceValidator::is_valid<EventReceiver>(receiver)
                       ? receiver->get_receiver_id()
                       : -1),
      delivered_(false) {}

void Event::post(bool quiet) {
  delivered_ = false;
  std::lock_guard<std::recursive_mutex> guard(dispatcher_lock());
  if (installed_dispatcher != nullptr) {
    installed_dispatcher->post(this);
    return;
  }
  delete this;
  if (!quiet) throw BadPost();
}

void Event::set_dispatcher(EventDispatcher* dispatcher) {
  std::lock_guard<std::recursive_mutex> guard(dispatcher_lock());
  EventDispatcher* old = installed_dispatcher;
  installed_dispatcher = dispatcher;
  delete old;
}

bool Event::has_dispatcher() {
  std::lock_guard<std::recursive_mutex> guard(dispatcher_lock());
  return installed_dispatcher != nullptr;
}

void Event::post_quit(int32 exit_code) {
  std::lock_guard<std::recursive_mutex> guard(dispatcher_lock());
  if (installed_dispatcher != nullptr) installed_dispatcher->post_quit(exit_code);
}

uint32 Event::register_type(const char* type_name) {
  return crc32(type_name, uint32(std::strlen(type_name)), 0);
}

// -------------------------------------------------------- EventReceiver

EventReceiver::EventReceiver() : id_(++last_receiver_id) {}

EventReceiver::~EventReceiver() {
  std::lock_guard<std::recursive_mutex> guard(dispatcher_lock());
  if (installed_dispatcher != nullptr) installed_dispatcher->unregisterRcvr(this);
}

void EventDispatcher::unregisterRcvr(EventReceiver*) {}

// -------------------------------------------------------- MessageWindow

namespace {

struct WindowClass {
  std::mutex lock;
  bool registered = false;
  void* instance = nullptr;
  std::u16string name;
  std::map<std::string, uint32> messages;
  uint64 last_handle = 0;
};

WindowClass& window_class() {
  static WindowClass* state = new WindowClass;
  return *state;
}

}  // namespace

// What a posted message reaches: the window while it exists.
struct MessageWindow::Target {
  std::atomic<MessageWindow*> window;  // null once the window is destroyed
  uint64 handle;
  Target(MessageWindow* w, uint64 h) : window(w), handle(h) {}
};

void MessageWindow::initialise(void* instance, const char* class_name) {
  WindowClass& state = window_class();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.registered) return;
  state.instance = instance;
  StrUni name(class_name == nullptr ? "" : class_name);
  state.name.assign(name.c_str(), name.length() < 255 ? name.length() : 255);
  state.registered = true;
}

void* MessageWindow::get_instance() {
  WindowClass& state = window_class();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.instance;
}

void MessageWindow::uninitialise() {
  WindowClass& state = window_class();
  std::lock_guard<std::mutex> guard(state.lock);
  state.registered = false;
}

bool MessageWindow::is_initialised() {
  WindowClass& state = window_class();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.registered;
}

uint32 MessageWindow::register_message(const char* name) {
  WindowClass& state = window_class();
  std::lock_guard<std::mutex> guard(state.lock);
  auto found = state.messages.find(name);
  if (found != state.messages.end()) return found->second;
  const uint32 id = 0xC000u + uint32(state.messages.size());
  state.messages.emplace(name, id);
  return id;
}

MessageWindow::MessageWindow(const char* window_name)
    : handle_(0), loop_(nullptr), name_(window_name == nullptr ? "" : window_name) {
  if (!is_initialised()) throw ExcNotInitialised();
  if (!qel::platform::has_main_loop()) throw ExcCreateFailed();
  loop_ = &qel::platform::main_loop();
  {
    WindowClass& state = window_class();
    std::lock_guard<std::mutex> guard(state.lock);
    handle_ = ++state.last_handle;
  }
  target_ = std::make_shared<Target>(this, handle_);
}

MessageWindow::~MessageWindow() { target_->window = nullptr; }

int32 MessageWindow::post(uint32 message, uint32 wparam, uint32 lparam) {
  if (!is_initialised() || target_->window == nullptr) throw ExcNotInitialised();
  std::shared_ptr<Target> target = target_;
  try {
    loop_->post([target, message, wparam, lparam] {
      window_procedure(target, message, wparam, lparam);
    });
  } catch (const std::exception&) {
    throw ExcPostFailed();
  }
  return 1;
}

uint32 MessageWindow::on_message(uint32, uint32, uint32) { return 0; }

uint32 MessageWindow::window_procedure(const std::shared_ptr<Target>& target, uint32 message,
                                       uint32 wparam, uint32 lparam) {
  MessageWindow* window = target->window;
  if (window == nullptr) return 0;
  if (!is_valid<MessageWindow>(window) || window->handle_ != target->handle) return 0;
  try {
    return window->on_message(message, wparam, lparam);
  } catch (...) {
    // Recorded for the maintainers, then passed on unchanged.
    write_fault_report(target->handle, message, wparam, lparam, target->window);
    throw;
  }
}

void MessageWindow::write_fault_report(uint64 handle, uint32 message, uint32 wparam,
                                       uint32 lparam, const MessageWindow* window) {
  std::FILE* report = open_report_file();
  if (report == nullptr) return;
  std::fprintf(report, "%s\nMessageWindowWndProc caught a structured exception\n",
               std::string(60, '/').c_str());
  std::fprintf(report, "  window_handle: %p\n", reinterpret_cast<void*>(uintptr_t(handle)));
  std::fprintf(report, "  message: %u (0x%x)\n", message, message);
  std::fprintf(report, "  wparam: %u (0x%x)\n", wparam, wparam);
  std::fprintf(report, "  lparam: %u (0x%x)\n", lparam, lparam);
  std::fputs("Window details:\n", report);
  if (window != nullptr) {
    const auto user_data = uint32(reinterpret_cast<uintptr_t>(window));
    std::fprintf(report, "  user data: %u (0x%x)\n", user_data, user_data);
    std::string class_name;
    {
      WindowClass& state = window_class();
      std::lock_guard<std::mutex> guard(state.lock);
      class_name = StrUni(std::u16string_view(state.name)).to_utf8().to_string();
    }
    std::fprintf(report, "  class name: %s\n", class_name.c_str());
    std::fprintf(report, "  window text: %s\n", window->name_.c_str());
    if (is_valid<MessageWindow>(window))
      std::fprintf(report, "  user data type: %s\n",
                   Detail::type_display_name(typeid(*window), true).c_str());
    else
      std::fputs("  user data is NOT a valid instance of MessageWindow", report);
  } else {
    std::fputs("  window handle is NOT a window\n", report);
  }
  std::fclose(report);
}

// -------------------------------------------------------- Win32Dispatch

namespace {
const uint32 dispatch_message = MessageWindow::register_message("WM_QelWin32Dispatch");
std::atomic<void (*)(int32)> quit_handler{nullptr};
constexpr uint32 pending_message_window_ms = 100;
}  // namespace

uint32 Win32Dispatch::dispatch_message_id() { return dispatch_message; }

void Win32Dispatch::set_quit_handler(void (*handler)(int32)) { quit_handler = handler; }

Win32Dispatch::Win32Dispatch(bool nested_delivery)
    : MessageWindow("Win32 Dispatcher"),
      message_pending_(false),
      nested_delivery_(nested_delivery),
      last_post_tick_(0) {}

Win32Dispatch::~Win32Dispatch() {
  Win32::CriticalSectionLock guard(lock_);
  queue_.clear();
  delivery_.clear();
}

void Win32Dispatch::post(Event* event) {
  SharedPtr<Event> pointer(event);
  if (!is_valid<EventReceiver>(event->receiver_)) throw Event::BadPost();
  try {
    Win32::CriticalSectionLock guard(lock_);
    queue_.push_back(pointer);
    const uint32 now = get_tick_count();
    if (message_pending_ && last_post_tick_ != 0 &&
        elapsed_ticks(last_post_tick_, now) <= pending_message_window_ms)
      return;
    last_post_tick_ = now;
    try {
      MessageWindow::post(dispatch_message, 0, 0);
      message_pending_ = true;
    } catch (const std::exception& error) {
      trace("Qel::Win32Dispatch post failed -- %s", error.what());
    }
  } catch (const std::exception& error) {
    trace("Qel::Win32Dispatch -- post exception=%s", error.what());
    throw Event::BadPost();
  }
}

void Win32Dispatch::unregisterRcvr(EventReceiver* receiver) {
  Win32::CriticalSectionLock guard(lock_);
  for (SharedPtr<Event>& event : queue_) {
    if (event->receiver_ == receiver) {
      trace("Qel::Win32Dispatch::unregisterRcvr(%p)", static_cast<void*>(receiver));
      event->receiver_ = nullptr;
      event->delivered_ = true;
    }
  }
}

void Win32Dispatch::post_quit(int32 exit_code) {
  if (auto handler = quit_handler.load()) handler(exit_code);
}

uint32 Win32Dispatch::on_message(uint32 message, uint32 wparam, uint32 lparam) {
  if (message != dispatch_message) return MessageWindow::on_message(message, wparam, lparam);
  deliver();
  return 0;
}

void Win32Dispatch::deliver() {
  const bool nested = !delivery_.empty();
  {
    Win32::CriticalSectionLock guard(lock_);
    delivery_.splice(delivery_.end(), queue_);
    message_pending_ = false;
  }
  while (!delivery_.empty() && !(nested && !nested_delivery_)) {
    SharedPtr<Event> event = delivery_.front();
    delivery_.pop_front();
    event->delivered_ = true;
    EventReceiver* receiver = event->receiver_;
    if (is_valid<EventReceiver>(receiver) &&
        receiver->get_receiver_id() == event->receiver_id_) {
      receiver->receive(event);
    } else {
      trace("Event undeliverable -- %p, %p, %u", static_cast<void*>(event.get()),
            static_cast<void*>(receiver), event->get_type());
    }
  }
}

}  // namespace Qel
