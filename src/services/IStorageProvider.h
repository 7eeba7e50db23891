#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// The platform's file and folder pickers. Answers arrive through the callback (an empty list
// when the user closed the picker without a choice); the callback is dropped when `context`
// dies first.
class IStorageProvider
{
public:
    struct FileTypeFilter
    {
        QString Name; // empty: the toolkit's own all-files filter, in its own translation
        QStringList Patterns;
    };

    static FileTypeFilter AllFiles() { return {QString(), {QStringLiteral("*")}}; }

    virtual ~IStorageProvider() = default;
    virtual void OpenFilePicker(const QString &title, const QList<FileTypeFilter> &filters, QObject *context,
                                std::function<void(const QStringList &)> done) = 0;
    virtual void OpenFolderPicker(const QString &title, QObject *context,
                                  std::function<void(const QStringList &)> done) = 0;
    // Asks for a file to create: starts in `startFolder` (when it exists) with `suggestedName`;
    // a name without an extension gets `defaultExtension`.
    virtual void SaveFilePicker(const QString &title, const QString &suggestedName,
                                const QString &defaultExtension, const QList<FileTypeFilter> &filters,
                                const QString &startFolder, QObject *context,
                                std::function<void(const QStringList &)> done) = 0;
};
