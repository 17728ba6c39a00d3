// The pages of the consumer, each rendered by its own source file.
#pragma once
#include <string>
#include <vector>

std::string render_greeting(const std::string& name, int age);
std::string render_farewell(const std::vector<std::string>& names);
