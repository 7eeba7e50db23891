#pragma once

#include <QApplication>

#include <functional>

// The toolkit's application object with the last guard of the event loop: an exception that
// escapes an event handler is shown through the error display instead of ending the program.
// Every slot, handler and bus boundary catches on its own; this only catches what they miss.
class GuardedApplication : public QApplication
{
    Q_OBJECT

public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Runs `deliver` and reports what it throws (then returns false, "not handled").
    static bool Deliver(const std::function<bool()> &deliver);
};
