/*
 * Declares the pickers that answer through a callback: a call returns at once, and the result
 * reaches done later as a list of paths, empty when the user cancels.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include "services/IStorageProvider.h"

// File and folder pickers of the main window: Qt's file dialogs, shown without blocking.
class WidgetStorageProvider : public IStorageProvider
{
public:
    explicit WidgetStorageProvider(QWidget *window) : _window(window) {}

    void OpenFilePicker(const QString &title, const QList<FileTypeFilter> &filters, QObject *context,
                        std::function<void(const QStringList &)> done) override;
    void OpenFolderPicker(const QString &title, QObject *context,
                          std::function<void(const QStringList &)> done) override;
    void SaveFilePicker(const QString &title, const QString &suggestedName, const QString &defaultExtension,
                        const QList<FileTypeFilter> &filters, const QString &startFolder, QObject *context,
                        std::function<void(const QStringList &)> done) override;

private:
    // Turns null when the window is destroyed, so a dialog created after that has no parent.
    QPointer<QWidget> _window;
};
