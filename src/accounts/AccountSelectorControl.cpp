/*
 * Shows an account drop-down whose rows and selection live in an AccountSelectorViewModel. A
 * picked row or a typed name goes to the view model, whose notices come back to ShowSelection,
 * which sets the combo box's row. EntryDelegate paints the open list and paintEvent the closed
 * box, with icons from one shared cache. _typed collects the name being typed, while _unmatched is
 * the text shown when it finds no account.
 */
#include "accounts/AccountSelectorControl.h"

#include <QAbstractItemView>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include "controls/DepthToMarginConverter.h"
#include "controls/VectorIcon.h"
#include "mvvm/Bindings.h"

namespace {

// Renders the icon once for each colour. The image has 32 x 32 pixels at a pixel ratio of 2, so it
// covers 16 x 16 units and stays sharp on dense screens.
QPixmap TypePixmap(const QColor &colour)
{
    static QHash<QRgb, QPixmap> cache;
    auto it = cache.find(colour.rgba());
    if (it == cache.end()) {
        VectorIcon glyph(QStringLiteral("AccountIcon"));
        glyph.SetFill(colour);
        QImage image = glyph.ToImage(QSize(32, 32));
        image.setDevicePixelRatio(2.0);
        it = cache.insert(colour.rgba(), QPixmap::fromImage(image));
    }
    return *it;
}

// An entry of the open list: indented by its depth, icon 16 x 16 with 6 after it, the name.
class EntryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static int Indent(const QModelIndex &index)
    {
        return DepthToMarginConverter::MarginFor(index.data(AccountSelectorListModel::DepthRole)).left();
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // The style gets the item without text and icon, so it draws just the background and
        // selection; both follow below at positions that depend on depth.
        item.text.clear();
        item.icon = QIcon();
        item.features &= ~QStyleOptionViewItem::HasDecoration;
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : nullptr;
        if (style) style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        QRect rect = option.rect.adjusted(6 + Indent(index), 0, -4, 0);
        const QVariant colour = index.data(Qt::DecorationRole);
        if (colour.isValid()) {
            const QRect icon(rect.left(), rect.center().y() - 7, 16, 16);
            painter->drawPixmap(icon, TypePixmap(colour.value<QColor>()));
            // right() is the last pixel inside the icon, hence the extra 1: without indent the
            // icon covers 6 to 21 and the name starts at 28.
            rect.setLeft(icon.right() + 1 + 6);
        }
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                              : option.palette.text().color());
        painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // 28 is what paint uses besides the indent: 6 before the icon, 16 for it and 6 after it.
        size.setWidth(size.width() + Indent(index) + 28);
        size.setHeight(std::max(size.height(), 24));
        return size;
    }
};

} // namespace

AccountSelectorControl::AccountSelectorControl(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("AccountSelector"));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    setItemDelegate(new EntryDelegate(this));
    _ownViewModel = new AccountSelectorViewModel({}, this);
    SetViewModel(_ownViewModel);
    // activated reports the user's choice and not a setCurrentIndex call, so showing a selection
    // does not write it back.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int row) {
        if (!_viewModel || _updating) return;
        AccountSelectorListModel *list = _viewModel->ListModel();
        if (row >= 0 && row < list->rowCount()) _viewModel->SetSelectedParentAccountFlat(list->At(row));
    });
}

void AccountSelectorControl::SetViewModel(AccountSelectorViewModel *viewModel)
{
    if (_viewModel == viewModel) return;
    if (_viewModel) _viewModel->disconnect(this);
    _viewModel = viewModel;
    if (!viewModel) return;
    _updating = true;
    setModel(viewModel->ListModel());
    _updating = false;
    connect(viewModel->ListModel(), &QAbstractItemModel::modelReset, this, [this] { ShowSelection(); });
    Bind::Property(viewModel,
                   {QStringLiteral("SelectedParentAccount"), QStringLiteral("SelectedParentAccountFlat")},
                   this, [this] { ShowSelection(); });
}

// Needs a view model in place. The allowed types go last because setting them always refilters, so
// the final list and selection reflect the tree and both options.
void AccountSelectorControl::Initialize(std::shared_ptr<AccountTree> tree, bool autoSelectFirst,
                                        bool includeEmptyOption, const std::vector<AccountTyp> &allowedTypes)
{
    if (tree && !tree->empty()) _viewModel->SetParentAccounts(std::move(tree));
    _viewModel->SetAutoSelectFirst(autoSelectFirst);
    _viewModel->SetIncludeEmptyOption(includeEmptyOption);
    _viewModel->SetAllowedAccountTypes(allowedTypes);
}

void AccountSelectorControl::ShowSelection()
{
    if (!_viewModel) return;
    const AccountEntry entry = _viewModel->SelectedParentAccountFlat();
    const int row = entry ? _viewModel->ListModel()->RowOf(entry.get()) : -1;
    // An account chosen in any way replaces a typed name that matched none.
    if (entry) SetUnmatched(QString());
    _updating = true;
    setCurrentIndex(row);
    _updating = false;
    // setCurrentIndex does nothing when the row stays the same, though the text to paint may have
    // changed, so the repaint is requested here.
    update();
}

void AccountSelectorControl::SetUnmatched(const QString &text)
{
    if (_unmatched == text) return;
    _unmatched = text;
    update();
}

// The timer is invalid until the first typed key. At 999 ms a key still continues the name, at
// 1000 ms it starts a new one.
bool AccountSelectorControl::IsTypingAhead() const
{
    return _sinceLastKey.isValid() && _sinceLastKey.elapsed() < TypeAheadPauseMs;
}

namespace {

// Keys a keyboard sends on their own before or around a character: they type nothing.
bool IsModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

} // namespace

// Turns keys into a search over the listed accounts and leaves the rest to QComboBox. Keys used
// here skip the base class, whose own keyboard search would move the row too.
void AccountSelectorControl::keyPressEvent(QKeyEvent *event)
{
    // A modifier alone neither ends nor extends the typed text: Shift comes before every capital.
    if (IsModifierKey(event->key())) {
        QComboBox::keyPressEvent(event);
        return;
    }
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QString text = event->text();
    const bool printable = plain && !text.isEmpty() && text.at(0).isPrint();
    const bool erase = plain && event->key() == Qt::Key_Backspace && !_typed.isEmpty();
    // A space starts nothing (it opens the list, as in every drop-down) but continues a name.
    const bool continuing = IsTypingAhead();
    if (!_viewModel || !(erase || (printable && (text != u" " || (continuing && !_typed.isEmpty()))))) {
        // Another key, such as an arrow, ends the typed name, so the next letter starts a new one
        // even within the pause.
        _typed.clear();
        QComboBox::keyPressEvent(event);
        return;
    }
    // After a pause the old text goes first, so Backspace then chops an empty string and the
    // branch below removes the whole unmatched name.
    if (!continuing) _typed.clear();
    if (erase)
        _typed.chop(1);
    else
        _typed += text;
    _sinceLastKey.start();
    event->accept();
    if (_typed.isEmpty()) {
        // Erasing the last character removes the mark but leaves the selection as it is.
        SetUnmatched(QString());
        return;
    }

    AccountSelectorListModel *list = _viewModel->ListModel();
    const bool bookableOnly = _viewModel->BookableRequired();
    // Finds the first row whose given field starts with the typed text. The empty option has no
    // account and is skipped.
    auto find = [list, bookableOnly, this](QString ParentAccountFlatViewModel::*field) -> AccountEntry {
        for (int row = 0; row < list->rowCount(); ++row) {
            const AccountEntry &entry = list->At(row);
            if (!entry || !entry->Account || (bookableOnly && !entry->Account->IsBookable())) continue;
            if (((*entry).*field).startsWith(_typed, Qt::CaseInsensitive)) return entry;
        }
        return nullptr;
    };
    // The names of all rows are tried before any path, so a name further down wins over a path
    // further up. With Bank under Assets, typing Assets.Ba matches no name but finds the path
    // Assets.Bank.
    AccountEntry match = find(&ParentAccountFlatViewModel::DisplayName);
    if (!match) match = find(&ParentAccountFlatViewModel::FullPath);
    if (match) {
        _viewModel->SetSelectedParentAccountFlat(match);
        return;
    }
    // No account stays chosen under a name that means none, and the box says so.
    _viewModel->ClearSelection();
    SetUnmatched(_typed);
}

// The height is 36 whatever the font or style, and minimumSizeHint repeats it.
QSize AccountSelectorControl::sizeHint() const
{
    return QSize(QComboBox::sizeHint().width(), 36);
}

QSize AccountSelectorControl::minimumSizeHint() const
{
    return QSize(QComboBox::minimumSizeHint().width(), 36);
}

void AccountSelectorControl::paintEvent(QPaintEvent *)
{
    // The closed box: the chosen account's icon and full path, no indentation.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    const AccountEntry entry = _viewModel ? _viewModel->SelectedParentAccountFlat() : nullptr;
    QRect text = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (!entry && !_unmatched.isEmpty()) {
        // Marked as the other fields mark what they cannot take: red frame, pale red ground.
        const QColor mark(0xD3, 0x2F, 0x2F);
        painter.fillRect(text, QColor(0xFF, 0xEB, 0xEE));
        painter.setPen(mark);
        // The outline reaches one pixel past the rectangle's right and bottom, so a rectangle one
        // smaller keeps the frame inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.drawText(text.adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(_unmatched, Qt::ElideRight, text.width() - 6));
        return;
    }
    if (!entry || entry->IsEmpty()) return;
    const QRect icon(text.left() + 4, text.center().y() - 7, 16, 16);
    painter.drawPixmap(icon, TypePixmap(entry->Account->TypeBrush()));
    // With a field starting at 0, the icon covers 4 to 19 and the path starts at 26.
    text.setLeft(icon.right() + 1 + 6);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    // A long path loses its middle, which keeps its root and the account's own name readable.
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(entry->FullPath, Qt::ElideMiddle, text.width()));
}
