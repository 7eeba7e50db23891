#include "shell/WidgetStorageProvider.h"

#include <QFileDialog>

namespace {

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

} // namespace

void WidgetStorageProvider::OpenFilePicker(const QString &title, const QList<FileTypeFilter> &filters,
                                           QObject *context, std::function<void(const QStringList &)> done)
{
    auto *dialog = new QFileDialog(_window, title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QStringList nameFilters;
    for (const FileTypeFilter &filter : filters)
        nameFilters.append(filter.Name + QStringLiteral(" (") + filter.Patterns.join(QLatin1Char(' ')) +
                           QLatin1Char(')'));
    dialog->setNameFilters(nameFilters);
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
