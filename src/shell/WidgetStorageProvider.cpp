/*
 * Shows Qt's file dialogs for opening, saving and choosing a folder without blocking the caller.
 * Each picker sets up a dialog on the heap and hands it to one shared helper, which opens it and
 * later passes the chosen paths to the caller's callback. Cancelling arrives there as an empty
 * list.
 */
#include "shell/WidgetStorageProvider.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

// The dialog deletes itself once it is closed, so callers must not keep the pointer. If the
// context object is destroyed while the dialog is open, done is not called.
void Run(QFileDialog *dialog, QObject *context, std::function<void(const QStringList &)> done)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QObject> guard(context);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, guard, done](int result) {
        const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
        if (guard && done) done(files);
    });
    dialog->open();
}

QStringList NameFilters(const QList<IStorageProvider::FileTypeFilter> &filters)
{
    QStringList nameFilters;
    for (const IStorageProvider::FileTypeFilter &filter : filters) {
        if (filter.Name.isEmpty())
            nameFilters.append(QFileDialog::tr("All Files (*)"));
        else
            nameFilters.append(filter.Name + QStringLiteral(" (") + filter.Patterns.join(QLatin1Char(' ')) +
                               QLatin1Char(')'));
    }
    return nameFilters;
}

} // namespace

void WidgetStorageProvider::OpenFilePicker(const QString &title, const QList<FileTypeFilter> &filters,
                                           QObject *context, std::function<void(const QStringList &)> done)
{
    auto *dialog = new QFileDialog(_window, title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(NameFilters(filters));
    Run(dialog, context, std::move(done));
}

void WidgetStorageProvider::SaveFilePicker(const QString &title, const QString &suggestedName,
                                           const QString &defaultExtension,
                                           const QList<FileTypeFilter> &filters, const QString &startFolder,
                                           QObject *context, std::function<void(const QStringList &)> done)
{
    auto *dialog = new QFileDialog(_window, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(NameFilters(filters));
    dialog->setDefaultSuffix(defaultExtension);
    // An empty or missing folder is skipped, and the dialog keeps its own starting folder. The
    // folder is set before selectFile so that the bare suggested name applies to it.
    if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir()) dialog->setDirectory(startFolder);
    dialog->selectFile(suggestedName);
    Run(dialog, context, std::move(done));
}

void WidgetStorageProvider::OpenFolderPicker(const QString &title, QObject *context,
                                             std::function<void(const QStringList &)> done)
{
    auto *dialog = new QFileDialog(_window, title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    Run(dialog, context, std::move(done));
}
