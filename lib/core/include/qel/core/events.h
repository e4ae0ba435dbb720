// Events carried to the GUI thread.
//
// Worker threads never call a receiver: they build an Event addressed to a
// receiver and post it. The process-wide dispatcher queues it and delivers it
// later on the thread that created the dispatcher, and only while the
// receiver is still alive (a destroyed receiver, or a new one at the same
// address, never sees it).
#pragma once

#include "qel/core/instance_validator.h"
#include "qel/core/shared_ptr.h"
#include "qel/core/strings.h"
#include "qel/core/types.h"

#include <atomic>
#include <exception>
#include <list>
#include <memory>

namespace qel::platform {
class MainLoop;
}

namespace Qel {

class EventReceiver;
class EventDispatcher;
class Win32Dispatch;

class Event {
public:
  class BadPost : public std::exception {
  public:
    const char* what() const noexcept override { return "Event post failed"; }
  };

  // The receiver id is kept only when the receiver is live at this moment.
  Event(uint32 type, EventReceiver* receiver);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  virtual ~Event() = default;

  virtual uint32 get_type() const { return type_; }
  EventReceiver* get_receiver() const { return receiver_; }
  int32 get_receiver_id() const { return receiver_id_; }
  bool was_delivered() const { return delivered_.load(); }

  // Hands this heap event to the installed dispatcher, which owns it from
  // then on, also when post throws: never touch or delete the event after
  // calling post. Without a dispatcher the event is deleted, and BadPost is
  // thrown unless quiet is set.
  void post(bool quiet = false);

  // Deletes the installed dispatcher and installs the new one (or none).
  static void set_dispatcher(EventDispatcher* dispatcher);
  static bool has_dispatcher();
  // Asks the installed dispatcher to end the program's message loop.
  static void post_quit(int32 exit_code);
  // The type id of an event class: the CRC-32 of the name's bytes.
  static uint32 register_type(const char* type_name);

private:
  friend class Win32Dispatch;
  uint32 type_;
  EventReceiver* receiver_;
  int32 receiver_id_;
  std::atomic<bool> delivered_;
};

class EventReceiver : public InstanceValidator {
public:
  EventReceiver();
  EventReceiver(const EventReceiver&) = delete;
  EventReceiver& operator=(const EventReceiver&) = delete;
  ~EventReceiver() override;

  virtual void receive(SharedPtr<Event>& event) = 0;
  int32 get_receiver_id() const { return id_; }

private:
  const int32 id_;
};

class EventDispatcher {
public:
  virtual ~EventDispatcher() = default;
  // Takes ownership of the event.
  virtual void post(Event* event) = 0;
  virtual void unregisterRcvr(EventReceiver* receiver);
  virtual void post_quit(int32 exit_code) = 0;
};

// A hidden message target on the thread that created it. Messages posted to
// it from any thread are handed to on_message on that thread, through the
// process's main loop, while the object is alive.
class MessageWindow : public InstanceValidator {
public:
  class ExcNotInitialised : public std::exception {
  public:
    const char* what() const noexcept override { return "Qel::MessageWindow not initialised"; }
  };
  class ExcPostFailed : public std::exception {
  public:
    const char* what() const noexcept override { return "Qel::MessageWindow post failed"; }
  };
  class ExcCreateFailed;

  // Registers the window class once per process.
  static void initialise(void* instance, const char* class_name);
  static void* get_instance();
  static void uninitialise();
  static bool is_initialised();
  // A process-wide message id for a name (the same name gives the same id).
  static uint32 register_message(const char* name);

  explicit MessageWindow(const char* window_name);
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;
  ~MessageWindow() override;

  // Any thread. Returns non-zero when the message was queued.
  int32 post(uint32 message, uint32 wparam, uint32 lparam);
  virtual uint32 on_message(uint32 message, uint32 wparam, uint32 lparam);
  uint64 get_handle() const { return handle_; }

protected:
  qel::platform::MainLoop* loop() const { return loop_; }

private:
  struct Target;
  static uint32 window_procedure(const std::shared_ptr<Target>& target, uint32 message,
                                 uint32 wparam, uint32 lparam);
  // Appends a report of an exception that left on_message to the report file.
  static void write_fault_report(uint64 handle, uint32 message, uint32 wparam, uint32 lparam,
                                 const MessageWindow* window);
  uint64 handle_;
  qel::platform::MainLoop* loop_;
  StrAsc name_;
  std::shared_ptr<Target> target_;
};

// The dispatcher of the tools: queues events from any thread and delivers
// them on its owner thread through its message window.
class Win32Dispatch : public EventDispatcher, public MessageWindow {
public:
  // nested_delivery: whether a delivery entered while another is running
  // (a receiver running a modal loop) delivers the waiting events too.
  explicit Win32Dispatch(bool nested_delivery);
  ~Win32Dispatch() override;

  void post(Event* event) override;
  void unregisterRcvr(EventReceiver* receiver) override;
  // Calls the quit handler (set by the program's loop backend) with the code.
  void post_quit(int32 exit_code) override;
  uint32 on_message(uint32 message, uint32 wparam, uint32 lparam) override;

  static uint32 dispatch_message_id();
  // How post_quit ends the program's loop; none by default.
  static void set_quit_handler(void (*handler)(int32 exit_code));

private:
  void deliver();

  Win32::Win32CriticalSection lock_;
  std::list<SharedPtr<Event>> queue_;
  std::list<SharedPtr<Event>> delivery_;
  bool message_pending_;
  const bool nested_delivery_;
  uint32 last_post_tick_;
};

}  // namespace Qel
