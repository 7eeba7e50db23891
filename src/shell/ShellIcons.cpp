#include "shell/ShellIcons.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <functional>
#include <memory>

#include "controls/AccountIcon.h"
#include "controls/AddIcon.h"
#include "controls/DeleteIcon.h"
#include "controls/DeltaTotalIcon.h"
#include "controls/EditIcon.h"
#include "controls/EvaluationIcon.h"
#include "controls/FilterIcon.h"
#include "controls/ImportIcon.h"
#include "controls/ImportRulesIcon.h"
#include "controls/InfoCircleIcon.h"
#include "controls/MenuIcon.h"
#include "controls/MonthlyOverviewIcon.h"
#include "controls/MoreIcon.h"
#include "controls/MoveDownIcon.h"
#include "controls/MoveUpIcon.h"
#include "controls/OwnBalanceIcon.h"
#include "controls/ResetIcon.h"
#include "controls/ResetSortOrderIcon.h"
#include "controls/SettingsIcon.h"
#include "controls/TemplateIcon.h"
#include "controls/TransactionIcon.h"

namespace {

template <typename T>
std::unique_ptr<VectorIcon> Make()
{
    return std::make_unique<T>();
}

} // namespace

QIcon ShellIcons::Get(const QString &iconName, const QColor &fill, int size)
{
    static const QHash<QString, std::function<std::unique_ptr<VectorIcon>()>> factories = {
        {QStringLiteral("AccountIcon"), Make<AccountIcon>},
        {QStringLiteral("AddIcon"), Make<AddIcon>},
        {QStringLiteral("DeleteIcon"), Make<DeleteIcon>},
        {QStringLiteral("DeltaTotalIcon"), Make<DeltaTotalIcon>},
        {QStringLiteral("EditIcon"), Make<EditIcon>},
        {QStringLiteral("EvaluationIcon"), Make<EvaluationIcon>},
        {QStringLiteral("FilterIcon"), Make<FilterIcon>},
        {QStringLiteral("ImportIcon"), Make<ImportIcon>},
        {QStringLiteral("ImportRulesIcon"), Make<ImportRulesIcon>},
        {QStringLiteral("InfoCircleIcon"), Make<InfoCircleIcon>},
        {QStringLiteral("MenuIcon"), Make<MenuIcon>},
        {QStringLiteral("MonthlyOverviewIcon"), Make<MonthlyOverviewIcon>},
        {QStringLiteral("MoreIcon"), Make<MoreIcon>},
        {QStringLiteral("MoveDownIcon"), Make<MoveDownIcon>},
        {QStringLiteral("MoveUpIcon"), Make<MoveUpIcon>},
        {QStringLiteral("OwnBalanceIcon"), Make<OwnBalanceIcon>},
        {QStringLiteral("ResetIcon"), Make<ResetIcon>},
        {QStringLiteral("ResetSortOrderIcon"), Make<ResetSortOrderIcon>},
        {QStringLiteral("SettingsIcon"), Make<SettingsIcon>},
        {QStringLiteral("TemplateIcon"), Make<TemplateIcon>},
        {QStringLiteral("TransactionIcon"), Make<TransactionIcon>},
    };
    const auto it = factories.constFind(iconName);
    if (it == factories.constEnd()) return QIcon();
    std::unique_ptr<VectorIcon> icon = (*it)();
    icon->SetFill(fill);
    // Drawn in a box of the size asked for (icons on a 24-unit canvas fill it like the others),
    // at twice the pixels so that it stays sharp on scaled screens.
    QImage image(size * 2, size * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(2, 2);
        icon->Render(painter, QRectF(0, 0, size, size));
    }
    return VectorIcon::IconOf(image);
}
