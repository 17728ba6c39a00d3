// A serializer that renders into a string: escapes "<", ">" and "&", records reported exceptions.
#pragma once
#include <exception>
#include <stdexcept>
#include <string>

// Appends the output of its calls to one string in call order, so literals, values and error notes
// interleave.
struct string_serializer {
  std::string rendered;

  void text(const char* literal) { rendered += literal; }
  void raw(const std::string& value) { rendered += value; }
  void escape(int value) { rendered += std::to_string(value); }
  void escape(const std::string& value) {
    // One pass over the input, so the "&" of an added "&lt;" is not escaped again.
    for (const char c : value) {
      switch (c) {
      case '<': rendered += "&lt;"; break;
      case '>': rendered += "&gt;"; break;
      case '&': rendered += "&amp;"; break;
      default: rendered += c;
      }
    }
  }
  void report_exception(int line, const char* expression, std::exception_ptr error) {
    // An exception_ptr can be read only by rethrowing it; error must not be null.
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& caught) {
      rendered += "[line " + std::to_string(line) + ": " + expression + ": " + caught.what() + "]";
    }
  }
};
