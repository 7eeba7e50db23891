/*
 * Attaches Qt's model tester to item models and turns its warnings into GoogleTest failures,
 * through a message handler installed at the first watch. Messages from elsewhere go on to the
 * handler that was in place before.
 */
#include "support/ModelContract.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

QtMessageHandler s_previous = nullptr;

// The tester reports in the category "qt.modeltest"; in warning mode it keeps going, so a test
// sees every broken rule, not only the first.
void RouteModelTestMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && context.category &&
        qstrcmp(context.category, "qt.modeltest") == 0) {
        ADD_FAILURE() << "model contract: " << message.toStdString();
        return;
    }
    if (s_previous) s_previous(type, context, message);
}

const char *const kWatched = "quorvellModelContractWatched";

} // namespace

void WatchModelContract(QAbstractItemModel *model)
{
    // The static runs the install once per process. A second install would store
    // RouteModelTestMessages in s_previous, and forwarding would then call itself without end.
    static const bool installed = [] {
        s_previous = qInstallMessageHandler(RouteModelTestMessages);
        return true;
    }();
    Q_UNUSED(installed)
    if (!model) {
        ADD_FAILURE() << "no model to watch";
        return;
    }
    if (model->property(kWatched).toBool()) return;
    // The mark keeps a repeated call from adding a second tester, which would report each broken
    // rule twice.
    model->setProperty(kWatched, true);
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Warning, model);
}

void WatchModelContracts(QObject *owner)
{
    if (!owner) return;
    if (auto *model = qobject_cast<QAbstractItemModel *>(owner)) WatchModelContract(model);
    for (QAbstractItemModel *model : owner->findChildren<QAbstractItemModel *>())
        WatchModelContract(model);
}
