#pragma once

#include <grpcpp/grpcpp.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "stelvo.grpc.pb.h"

// The baseline of the process benchmarks: a bare gRPC callback server of the
// Stelvo service in a process of the same binary (so linking the same
// libraries as the backend), serving parked streams from memory.
namespace vx::bench {

// Parked streams of one kind: every stream writes one fixed message when it
// starts and one more at each wake-up.
template <class Message>
class ParkedStreams {
 public:
  // One write in flight; wake-ups meanwhile are owed and written after it.
  class Reactor : public grpc::ServerWriteReactor<Message> {
   public:
    Reactor(ParkedStreams& owner, const Message& message) : owner_(owner), message_(message) {
      owed_ = 1;
      inFlight_ = true;
      this->StartWrite(&message_);
    }
    void wake() {
      {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        ++owed_;
        if (inFlight_) return;
        inFlight_ = true;
      }
      this->StartWrite(&message_);
    }
    void OnWriteDone(bool ok) override {
      bool next = false;
      bool finish = false;
      {
        std::lock_guard lock(mutex_);
        --owed_;
        inFlight_ = false;
        if (!ok || cancelled_) {
          finish = !finished_;
          finished_ = true;
        } else if (owed_ > 0) {
          next = inFlight_ = true;
        }
      }
      if (finish) this->Finish(grpc::Status::CANCELLED);
      if (next) this->StartWrite(&message_);
    }
    void OnCancel() override {
      bool finish = false;
      {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        if (!inFlight_ && !finished_) finish = finished_ = true;
      }
      if (finish) this->Finish(grpc::Status::CANCELLED);
    }
    void OnDone() override {
      owner_.forget(this);
      delete this;
    }

   private:
    ParkedStreams& owner_;
    const Message& message_;
    std::mutex mutex_;
    int owed_ = 0;
    bool inFlight_ = false;
    bool cancelled_ = false;
    bool finished_ = false;
  };

  explicit ParkedStreams(Message message) : message_(std::move(message)) {}
  Reactor* park() {
    auto* reactor = new Reactor(*this, message_);
    std::lock_guard lock(mutex_);
    parked_.insert(reactor);
    return reactor;
  }
  void wakeAll() {
    std::lock_guard lock(mutex_);
    for (auto* reactor : parked_) reactor->wake();
  }
  void forget(Reactor* reactor) {
    std::lock_guard lock(mutex_);
    parked_.erase(reactor);
  }

 private:
  const Message message_;
  std::mutex mutex_;
  std::set<Reactor*> parked_;
};

// SetSettings wakes every settings stream, SIGUSR1 every event stream.
class BareStelvoService : public Stelvo::CallbackService {
 public:
  grpc::ServerWriteReactor<Settings>* GetSettingsStream(grpc::CallbackServerContext*,
                                                        const GetSettingsParams*) override {
    return settingsStreams_.park();
  }
  grpc::ServerUnaryReactor* SetSettings(grpc::CallbackServerContext* context,
                                        const SetSettingsParams*, EmptyResult*) override {
    settingsStreams_.wakeAll();
    auto* reactor = context->DefaultReactor();
    reactor->Finish(grpc::Status::OK);
    return reactor;
  }
  grpc::ServerWriteReactor<SingleUiEvent>* GetEvent(grpc::CallbackServerContext*,
                                                    const GetEventParams*) override {
    return eventStreams_.park();
  }
  void wakeEventStreams() { eventStreams_.wakeAll(); }

 private:
  static Settings settingsMessage() {
    Settings message;
    Setting* setting = message.add_settings();
    setting->set_key(Setting::PROFILENAME);
    setting->set_value("parked");
    return message;
  }
  static SingleUiEvent eventMessage() {
    SingleUiEvent message;
    message.set_eventtype(SingleUiEvent::RESTART_APP);
    return message;
  }

  ParkedStreams<Settings> settingsStreams_{settingsMessage()};
  ParkedStreams<SingleUiEvent> eventStreams_{eventMessage()};
};

inline constexpr const char* bareServerOption = "--bare-server";
inline constexpr const char* bareServerListening = "--bare server listening--";

// The bare server's process: serves on the socket until it is killed.
[[noreturn]] inline void runBareServer(const std::string& socketPath) {
  // Blocked before gRPC starts its threads, so that only the waiting thread
  // below takes the signal.
  sigset_t wakeSignal;
  sigemptyset(&wakeSignal);
  sigaddset(&wakeSignal, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &wakeSignal, nullptr);
  static BareStelvoService service;
  grpc::ServerBuilder builder;
  builder.AddListeningPort("unix:" + socketPath, grpc::InsecureServerCredentials());
  builder.RegisterService(&service);
  static auto server = builder.BuildAndStart();
  std::printf("%s\n", bareServerListening);
  std::fflush(stdout);
  for (;;) {
    int received = 0;
    if (sigwait(&wakeSignal, &received) == 0) service.wakeEventStreams();
  }
}

}  // namespace vx::bench
