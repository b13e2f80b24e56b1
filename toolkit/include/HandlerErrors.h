// No exception may cross Qt's event loop. Every event handler the toolkit
// calls runs inside CallHandler, which shows an escaping exception's message
// in the application's error box and returns to the event loop.
#pragma once

#include <QString>
#include <exception>
#include <stdexcept>
#include <utility>

/// An error raised by the toolkit itself (a device without a file, say).
class ToolkitError : public std::runtime_error {
public:
    explicit ToolkitError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

/// Shows the message of an exception that escaped a handler (the window stays open).
void ShowException(const std::exception& error);
/// The same for something thrown that is no std::exception.
void ShowUnknownException();

template <typename Handler, typename... Args>
void CallHandler(const Handler& handler, Args&&... args) noexcept
{
    try {
        handler(std::forward<Args>(args)...);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowUnknownException();
    }
}
