#pragma once

#include <QString>
#include <functional>

// What an exchange sequence has the window (or a silent caller) do. Every member may be empty: an empty
// question is answered No, the others do nothing.
namespace exchange
{

struct Callbacks {
    std::function<void(const QString& text)> status;                   // the exchange's status text
    std::function<void(int position, int maximum)> progress;           // maximum < 0: the bar keeps its maximum
    std::function<bool(const QString& text)> question;                 // Yes/No, no icon
    std::function<void(const QString& text)> message;                  // a message to the operator
    std::function<void(const QString& text)> error;                    // the application's error box
    std::function<void(const QString& type, const QString& text)> log; // one line of the event log
    std::function<void()> transferFailed; // a transfer failed: the window enables its three exchange buttons

    void setStatus(const QString& text) const
    {
        if (status)
            status(text);
    }
    void setProgress(int position, int maximum = -1) const
    {
        if (progress)
            progress(position, maximum);
    }
    bool ask(const QString& text) const { return question && question(text); }
    void say(const QString& text) const
    {
        if (message)
            message(text);
    }
    void showError(const QString& text) const
    {
        if (error)
            error(text);
    }
    void logLine(const QString& type, const QString& text) const
    {
        if (log)
            log(type, text);
    }
    void failedTransfer() const
    {
        if (transferFailed)
            transferFailed();
    }
};

} // namespace exchange
