/*
 * Keeps one process-wide list of name and widget pairs and answers lookups by scanning it in
 * registration order. The list holds weak pointers, so a destroyed widget simply stops matching.
 */
#include "controls/FocusElements.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using Registration = std::pair<QString, QPointer<QWidget>>;

std::vector<Registration> &Registrations()
{
    static std::vector<Registration> registrations;
    return registrations;
}

} // namespace

void FocusElements::Register(QLatin1String name, QWidget *widget)
{
    auto &all = Registrations();
    // Dropping entries of destroyed widgets here keeps the list from growing as windows come and
    // go.
    all.erase(std::remove_if(all.begin(), all.end(), [](const Registration &r) { return !r.second; }),
              all.end());
    if (widget) all.emplace_back(QString(name), widget);
}

QWidget *FocusElements::Find(const QWidget *root, QLatin1String name)
{
    if (!root) return nullptr;
    for (const Registration &r : Registrations()) {
        // The root test keeps several windows apart. With two matches under one root, the earlier
        // registration wins.
        if (r.second && r.first == name && (r.second == root || root->isAncestorOf(r.second)))
            return r.second;
    }
    return nullptr;
}

bool FocusElements::Is(const QWidget *widget, QLatin1String name)
{
    if (!widget) return false;
    return std::any_of(Registrations().begin(), Registrations().end(), [widget, name](const Registration &r) {
        return r.second == widget && r.first == name;
    });
}

bool FocusElements::IsWithin(const QWidget *widget, QLatin1String name)
{
    // Unlike Find, this climb also crosses window borders, from a dialog to its parent widget.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (Is(w, name)) return true;
    }
    return false;
}
