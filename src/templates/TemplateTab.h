#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "templates/TemplatePageViewModel.h"

class Command;
class QTreeView;

// What the template tab runs in the main window: the template commands of its context menu and
// double click, and where the selected template's name goes. Set by the shell.
struct TemplateTabHost
{
    Command *EditTemplateCommand = nullptr;
    Command *AddTemplateCommand = nullptr;
    Command *DeleteTemplateCommand = nullptr;
    // An empty name for no selection.
    std::function<void(const QString &)> SetSelectedTemplateName;
};

// The template tab: the page's list with a context menu per row that runs the shell's template
// commands, a header menu that resets the sort, and the double click that opens a template.
// The view only binds: rows, sort and selection live in the page.
class TemplateTab : public QWidget
{
    Q_OBJECT

public:
    explicit TemplateTab(QWidget *parent = nullptr);

    TemplatePageViewModel *DataContext() const { return _dataContext; }
    void SetDataContext(TemplatePageViewModel *viewModel);
    void SetHost(TemplateTabHost host) { _host = std::move(host); }

    QTreeView *Templates() const { return _templates; }

private:
    void OnSelectionChanged();
    void OnTemplateDoubleClick(const QModelIndex &index);
    void ShowRowMenu(const QPoint &position);
    void ShowHeaderMenu(const QPoint &position);
    void ScrollSelectionIntoView();
    void ResizeColumns();

    QPointer<TemplatePageViewModel> _dataContext;
    TemplateTabHost _host;
    QTreeView *_templates;
};
