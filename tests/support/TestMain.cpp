#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "core/AppUpdateManager.h"
#include "support/TestEnvironment.h"

namespace {

// Stands in for the release feed in every test, so that no test reaches the network.
class UnreachableUpdateFeed : public IUpdateFeed
{
public:
    QFuture<QByteArray> FetchReleaseInfo() override
    {
        QPromise<QByteArray> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(std::runtime_error("tests never reach the network")));
        promise.finish();
        return promise.future();
    }
};

} // namespace

// Shared main of every test executable. Discovery runs the executables outside CTest's
// environment, so the platform and the home folders are pinned here as well.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    // No test may touch the real home: the whole process runs in a throw-away one.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quorvell-test-home-XXXXXX"));
    TestEnvironment::PointHomeTo(home.path());
    AppUpdateManager::SetWebFeedFactory(
        [](const QUrl &) { return std::make_shared<UnreachableUpdateFeed>(); });

    // Tests expect English texts and en-US number formats unless they switch the culture.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    TestEnvironment::RunProcessHooks();
    return RUN_ALL_TESTS();
}
