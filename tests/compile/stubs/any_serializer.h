// A serializer that takes every call that generated code makes and writes nothing.
#pragma once

#include <exception>

struct any_serializer {
  template <typename T> void text(const T&) {}
  template <typename T> void escape(const T&) {}
  template <typename T> void raw(const T&) {}
  void report_exception(int, const char*, std::exception_ptr) {}
};
