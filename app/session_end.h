// The game ended from outside: SIGTERM, SIGHUP or SIGINT (a logout, a
// closed terminal, Ctrl+C) or the loss of the display's connection (the X
// server or the Wayland compositor gone). Either way the record's changes
// that wait for the file are written, within the record's usual lock
// patience, before the process ends as such an end should: by the same
// signal, so that the parent sees it, or with status 1 and one line on
// standard error for a lost display. A round in play is not counted, as
// when the process is killed.
#pragma once

#include "record/file_descriptor.h"

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <optional>
#include <string>

// Blocks the three signals in the calling thread and so in every thread it
// starts afterwards, to be read by SessionEnd instead. Called first, before
// any thread is started; processes forked later start with them unblocked.
void BlockSessionEndSignals();

// The line for a lost display, naming the one the game was shown on (from
// DISPLAY, else WAYLAND_DISPLAY); a null or empty value means unset.
std::string LostDisplayLine(const char* display, const char* waylandDisplay);

// Reads the blocked signals through a signalfd in the event loop, nested
// loops of message boxes included, and, from WatchDisplay on, watches the
// toolkit's messages for the display connection's loss, which the toolkit
// reports just before it ends the process with exit(), past every
// destructor and event loop. A child of `application`, where the message
// handler finds it.
class SessionEnd : public QObject {
public:
    // `save` writes what waits for the file; it runs on the main thread.
    SessionEnd(QObject* application, std::function<void()> save);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // Once the application is built: the start-up's own message handler
    // has had its say by then.
    void WatchDisplay();

private:
    static void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void ReadSignal();
    void EndForLostDisplay();

    FileDescriptor signals_;  // the signalfd; not open: none
    std::optional<QSocketNotifier> notifier_;
    std::function<void()> save_;
    QtMessageHandler previous_ = nullptr;
    bool watching_ = false;
};
