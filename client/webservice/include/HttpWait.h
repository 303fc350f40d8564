#pragma once

// What the user sees while a blocking request of HttpGet.h waits for its answer.
// The requests show nothing themselves: a widgets layer installs the wait it wants
// (the shell's loading dialog, installed in every program that links the shell);
// without one a request waits in a plain local event loop. GUI thread only.

#include <functional>
#include <memory>

class QWidget;

class HttpWait {
public:
    virtual ~HttpWait() = default;

    // Runs a nested event loop until End() is called; returns at once when End()
    // came first.
    virtual void Run() = 0;
    // Ends Run(). May be called any number of times, before, during or after Run().
    virtual void End() = 0;
};

// Makes the wait of one request. parent is the window the caller named (may be
// null); the wait must cope with that window being destroyed while it runs.
using HttpWaitFactory = std::function<std::unique_ptr<HttpWait>(QWidget* parent)>;

// Replaces the factory; an empty function restores the plain wait.
void SetHttpWaitFactory(HttpWaitFactory factory);

// A wait from the installed factory (never null).
std::unique_ptr<HttpWait> MakeHttpWait(QWidget* parent);
