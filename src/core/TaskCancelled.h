#pragma once

#include <exception>

// The owner of a task went away or cancelled it. Never shown, never reported.
class TaskCancelled final : public std::exception {
public:
    const char *what() const noexcept override { return "task cancelled"; }
};
