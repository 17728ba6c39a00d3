// The channel on Windows: pipes there cannot be polled, so a reader thread and
// a writer thread make the blocking calls, and the loop waits on a condition
// variable that both signal.
#include "lsp/stdio_channel.h"

#include <algorithm>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace tamro::lsp {

namespace {

// Input read ahead of the loop, at most; the reader thread waits beyond it.
constexpr std::size_t read_ahead = 1 << 20;
// The piece of the queue that the writer thread takes at a time.
constexpr std::size_t write_piece = 1 << 16;

} // namespace

struct stdio_channel::state {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  CRITICAL_SECTION lock;
  CONDITION_VARIABLE changed;
  // Set by the threads whenever what the loop waits for may have come, so that the loop can
  // wait on it together with the events of a child process.
  HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::string input_bytes;
  bool input_ended = false;
  bool input_ignored = false;
  // The bytes the writer thread is writing; empty while it is idle.
  std::string piece;
  bool output_broken = false;
  std::chrono::steady_clock::time_point last_output = std::chrono::steady_clock::now();

  state() {
    InitializeCriticalSection(&lock);
    InitializeConditionVariable(&changed);
  }

  static DWORD WINAPI read_input(void* argument) {
    state& self = *static_cast<state*>(argument);
    static char buffer[1 << 16];
    for (;;) {
      DWORD count = 0;
      const bool read = ReadFile(self.input, buffer, sizeof buffer, &count, nullptr);
      EnterCriticalSection(&self.lock);
      if (!read || count == 0) {
        self.input_ended = true;
        WakeAllConditionVariable(&self.changed);
        SetEvent(self.wake);
        LeaveCriticalSection(&self.lock);
        return 0;
      }
      self.input_bytes.append(buffer, count);
      WakeAllConditionVariable(&self.changed);
      SetEvent(self.wake);
      while (self.input_bytes.size() >= read_ahead) {
        SleepConditionVariableCS(&self.changed, &self.lock, INFINITE);
      }
      LeaveCriticalSection(&self.lock);
    }
  }

  static DWORD WINAPI write_output(void* argument) {
    state& self = *static_cast<state*>(argument);
    EnterCriticalSection(&self.lock);
    for (;;) {
      while (self.piece.empty()) {
        SleepConditionVariableCS(&self.changed, &self.lock, INFINITE);
      }
      const std::string bytes = self.piece;
      LeaveCriticalSection(&self.lock);
      std::size_t done = 0;
      bool failed = false;
      while (done < bytes.size() && !failed) {
        DWORD count = 0;
        failed = !WriteFile(self.output, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &count,
                            nullptr);
        done += count;
      }
      EnterCriticalSection(&self.lock);
      self.piece.clear();
      self.last_output = std::chrono::steady_clock::now();
      WakeAllConditionVariable(&self.changed);
      SetEvent(self.wake);
      if (failed) {
        self.output_broken = true;
        LeaveCriticalSection(&self.lock);
        return 0;
      }
    }
  }
};

stdio_channel::stdio_channel() : self(std::make_unique<state>()) {
  for (auto thread : {&state::read_input, &state::write_output}) {
    if (HANDLE handle = CreateThread(nullptr, 0, thread, self.get(), 0, nullptr)) {
      CloseHandle(handle);
    }
  }
}

// The threads may be blocked in ReadFile or WriteFile until the process ends,
// so the state they use stays for the life of the process.
stdio_channel::~stdio_channel() { self.release(); }

void stdio_channel::wait(bool output_waiting, std::optional<std::chrono::milliseconds> timeout,
                         const peer_descriptors& peer) {
  EnterCriticalSection(&self->lock);
  const bool input = !self->input_ignored && (!self->input_bytes.empty() || self->input_ended);
  const bool ready = input || self->output_broken || (output_waiting && self->piece.empty());
  LeaveCriticalSection(&self->lock);
  if (ready) {
    return;
  }
  // The wake event stays set until waited on, so a change after the look above is not missed.
  HANDLE events[3] = {self->wake};
  DWORD count = 1;
  for (wait_handle event : {peer.output, peer.input}) {
    if (event != no_wait_handle) {
      events[count++] = event;
    }
  }
  // A long wait is cut into hours; the loop waits again.
  WaitForMultipleObjects(
      count, events, FALSE,
      timeout ? static_cast<DWORD>(std::min<std::chrono::milliseconds::rep>(timeout->count(), 3600000))
              : INFINITE);
}

std::size_t stdio_channel::read(char* buffer, std::size_t size) {
  EnterCriticalSection(&self->lock);
  const std::size_t count = std::min(size, self->input_bytes.size());
  std::copy_n(self->input_bytes.data(), count, buffer);
  self->input_bytes.erase(0, count);
  WakeAllConditionVariable(&self->changed);
  LeaveCriticalSection(&self->lock);
  return count;
}

bool stdio_channel::input_closed() const {
  EnterCriticalSection(&self->lock);
  const bool closed = self->input_ended && self->input_bytes.empty();
  LeaveCriticalSection(&self->lock);
  return closed;
}

void stdio_channel::ignore_input() {
  EnterCriticalSection(&self->lock);
  self->input_ignored = true;
  LeaveCriticalSection(&self->lock);
}

bool stdio_channel::write(output_queue& queue) {
  EnterCriticalSection(&self->lock);
  const bool broken = self->output_broken;
  if (!broken && self->piece.empty() && !queue.empty()) {
    const std::string_view bytes = queue.front_bytes().substr(0, write_piece);
    self->piece.assign(bytes.data(), bytes.size());
    queue.consume(bytes.size());
    WakeAllConditionVariable(&self->changed);
  }
  LeaveCriticalSection(&self->lock);
  return !broken;
}

bool stdio_channel::writing() const {
  EnterCriticalSection(&self->lock);
  const bool busy = !self->piece.empty() && !self->output_broken;
  LeaveCriticalSection(&self->lock);
  return busy;
}

std::chrono::steady_clock::time_point stdio_channel::last_output() const {
  EnterCriticalSection(&self->lock);
  const auto when = self->last_output;
  LeaveCriticalSection(&self->lock);
  return when;
}

} // namespace tamro::lsp
