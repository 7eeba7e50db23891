/*
 * Runs a dialog's row of OK, Apply, Cancel and expand buttons on top of bound commands. Setters
 * store a value and call the matching Update or Apply method, which works out the widgets' state
 * again from the stored fields. A validation message feeds the tool tips at once, but the red line
 * above the buttons only after ShowWhyOkCannotRun. A click on the expand button first records the
 * focus, then runs the command; when SetIsExpanded reports the change, a posted step puts the
 * focus back.
 */
#include "controls/DialogActionBar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include "controls/DraggableOverlay.h"
#include "controls/GlobalFocusTracker.h"
#include "controls/SvgPath.h"
#include "controls/VectorIcon.h"
#include "core/General.h"
#include "core/MessageBus.h"
#include "core/ToolTipText.h"
#include "mvvm/Bindings.h"
#include "mvvm/UiDispatcher.h"

namespace {

// BarStyle spells this property name out in its selectors, so both must change together.
const char *const StyleClassProperty = "styleClass";

// The disabled rule is as specific as the hover and pressed rules of OK and Apply and stands after
// them, so a disabled button stays light grey under the mouse. The expand button carries no
// styleClass, which keeps the 120-pixel minimum width away from it.
const QString BarStyle = QStringLiteral(
    "QPushButton[styleClass] { min-width: 120px; padding: 8px 14px; color: #FFFFFF; border: 0px;"
    " border-radius: 4px; font-weight: normal; }"
    "QPushButton[styleClass=\"ok-action\"], QPushButton[styleClass=\"apply-action\"]"
    " { background-color: #4CAF50; font-weight: bold; }"
    "QPushButton[styleClass=\"ok-action\"]:hover, QPushButton[styleClass=\"apply-action\"]:hover"
    " { background-color: #46A049; }"
    "QPushButton[styleClass=\"ok-action\"]:pressed, QPushButton[styleClass=\"apply-action\"]:pressed"
    " { background-color: #3D8E41; }"
    "QPushButton[styleClass=\"ok-action-secondary\"], QPushButton[styleClass=\"apply-action-secondary\"]"
    " { background-color: #757575; }"
    "QPushButton[styleClass=\"ok-action-secondary\"]:hover,"
    " QPushButton[styleClass=\"apply-action-secondary\"]:hover { background-color: #686868; }"
    "QPushButton[styleClass=\"ok-action-secondary\"]:pressed,"
    " QPushButton[styleClass=\"apply-action-secondary\"]:pressed { background-color: #5C5C5C; }"
    "QPushButton[styleClass]:disabled { background-color: #BDBDBD; }"
    "QPushButton[styleClass=\"cancel-action\"] { background-color: #757575; }"
    "QPushButton#ExpandCollapseButton { background: transparent; border: 0px; padding: 0px; }");

// Qt does not evaluate property selectors again when a dynamic property changes; without unpolish
// and polish the button would keep its old colours. An unchanged class returns early and saves the
// restyling.
void SetStyleClass(QPushButton *button, const QString &styleClass)
{
    if (!button || button->property(StyleClassProperty).toString() == styleClass) return;
    button->setProperty(StyleClassProperty, styleClass);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

QPushButton *MakeButton(QWidget *parent, const QString &name, const QString &styleClass)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    // Enter belongs to the overlay frame: no button may act as Qt's default button.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setProperty(StyleClassProperty, styleClass);
    return button;
}

// The paths are drawn on a 16-unit grid. Painting them at scale 2 into 32 pixels keeps the
// 16-pixel icon sharp on dense screens. An expanded dialog gets the upward chevron.
QIcon ChevronIcon(bool expanded)
{
    static const QPainterPath up = SvgPath::Parse(QStringLiteral("M4 10 L8 6 L12 10"));
    static const QPainterPath down = SvgPath::Parse(QStringLiteral("M4 6 L8 10 L12 6"));
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    painter.strokePath(expanded ? up : down, QPen(QColor(0x66, 0x66, 0x66), 2));
    return QIcon(pixmap);
}

// True for null, empty and whitespace-only text; messages and names of that kind count as not
// given.
bool IsBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

DialogActionBar::DialogActionBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("root"));
    setStyleSheet(BarStyle);

    // The reason OK cannot run, once Enter asked for it: a line of its own right above the
    // buttons, wrapped to the dialog's width, so it never widens the dialog.
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 5, 0, 0);
    rows->setSpacing(6);
    _reasonText = new QLabel(this);
    _reasonText->setObjectName(QStringLiteral("ValidationReasonText"));
    // Plain text, so that markup characters in a message appear as they are and are not
    // interpreted.
    _reasonText->setTextFormat(Qt::PlainText);
    _reasonText->setWordWrap(true);
    _reasonText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _reasonText->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    // The ignored width hint lets the label take whatever width the dialog has; height-for-width
    // then makes the layout reserve as many lines as the wrapped text needs.
    QSizePolicy reasonPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    reasonPolicy.setHeightForWidth(true);
    _reasonText->setSizePolicy(reasonPolicy);
    _reasonText->setVisible(false);
    rows->addWidget(_reasonText);

    auto *grid = new QHBoxLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    rows->addLayout(grid);

    _expandButton = new QPushButton(this);
    _expandButton->setObjectName(QStringLiteral("ExpandCollapseButton"));
    _expandButton->setAutoDefault(false);
    _expandButton->setFixedSize(20, 20);
    _expandButton->setIconSize(QSize(16, 16));
    _expandButton->setCursor(Qt::PointingHandCursor);
    _expandButton->setVisible(false);
    grid->addWidget(_expandButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addStretch(1);

    auto *stack = new QHBoxLayout();
    stack->setSpacing(10);
    _infoBorder = new QFrame(this);
    _infoBorder->setObjectName(QStringLiteral("InfoIconBorder"));
    _infoBorder->setFixedSize(28, 28);
    _infoBorder->setContentsMargins(3, 3, 3, 3);
    auto *infoLayout = new QHBoxLayout(_infoBorder);
    infoLayout->setContentsMargins(3, 3, 3, 3);
    _infoIcon = new VectorIcon(QStringLiteral("InfoIcon"), _infoBorder);
    _infoIcon->setFixedSize(22, 22);
    _infoIcon->SetFill(palette().color(QPalette::Highlight));
    infoLayout->addWidget(_infoIcon);
    _infoBorder->setVisible(false);
    // Its room is kept while it is hidden: the dialog must not widen when a reason appears.
    QSizePolicy infoPolicy = _infoBorder->sizePolicy();
    infoPolicy.setRetainSizeWhenHidden(true);
    _infoBorder->setSizePolicy(infoPolicy);
    stack->addSpacing(6);
    stack->addWidget(_infoBorder, 0, Qt::AlignCenter);

    _applyButton = MakeButton(this, QStringLiteral("ApplyButton"), QStringLiteral("apply-action"));
    _applyButton->setVisible(false);
    stack->addWidget(_applyButton);
    _okButton = MakeButton(this, QStringLiteral("OkButton"), QStringLiteral("ok-action"));
    stack->addWidget(_okButton);
    _cancelButton = MakeButton(this, QStringLiteral("CancelButton"), QStringLiteral("cancel-action"));
    stack->addWidget(_cancelButton);
    grid->addLayout(stack);

    ApplyNamesSafe();
    ApplyCaptions();
    UpdateButtonAccentClasses();
    // No command is bound yet, so OK, Apply and Cancel start disabled, while the expand button is
    // enabled.
    UpdateEnabled();
    UpdateExpandIcon();

    // The capture must see the focus before the toggle's command runs: connected first.
    connect(_expandButton, &QPushButton::clicked, this, &DialogActionBar::CaptureFocusBeforeToggle);
    _okButton->installEventFilter(this);
    _cancelButton->installEventFilter(this);
    _applyButton->installEventFilter(this);

    // Only captions left at their default change with the language; texts set by the dialog stay.
    MessageBus::Current().Listen<CultureChangedEvent>(this, [this] { ApplyCaptions(); });
}

QString DialogActionBar::StyleClass(const QWidget *button)
{
    return button ? button->property(StyleClassProperty).toString() : QString();
}

// Replaces a button's command. The old command's canExecuteChanged is disconnected through watch,
// and button->disconnect(this) removes every connection from the button to this bar, so a further
// clicked handler with this bar as receiver would be lost on the next change. Event filters are
// not connections and survive. A null command leaves the button disabled.
void DialogActionBar::BindButton(QPushButton *button, QPointer<Command> &slot, Command *command,
                                 QMetaObject::Connection &watch)
{
    if (slot == command) return;
    disconnect(watch);
    button->disconnect(this);
    slot = command;
    if (command) watch = connect(command, &Command::canExecuteChanged, this, &DialogActionBar::UpdateEnabled);
    // The click handler holds a guarded pointer, because the command may be destroyed while the
    // button still exists.
    QPointer<Command> weak(command);
    connect(button, &QPushButton::clicked, this, [weak] { Bind::Run(weak); });
    UpdateEnabled();
}

void DialogActionBar::SetOkCommand(Command *command)
{
    BindButton(_okButton, _okCommand, command, _okWatch);
}

void DialogActionBar::SetCancelCommand(Command *command)
{
    BindButton(_cancelButton, _cancelCommand, command, _cancelWatch);
}

void DialogActionBar::SetApplyCommand(Command *command)
{
    BindButton(_applyButton, _applyCommand, command, _applyWatch);
}

// BindButton cannot serve here: its button->disconnect(this) would also remove
// CaptureFocusBeforeToggle, and the focus would no longer be recorded.
void DialogActionBar::SetToggleExpandCommand(Command *command)
{
    if (_toggleExpandCommand == command) return;
    disconnect(_toggleWatch);
    _toggleExpandCommand = command;
    if (command) {
        _toggleWatch = connect(command, &Command::canExecuteChanged, this, &DialogActionBar::UpdateEnabled);
        QPointer<Command> weak(command);
        // Runs after the focus capture, which was connected in the constructor.
        connect(_expandButton, &QPushButton::clicked, command, [weak] { Bind::Run(weak); });
    }
    UpdateEnabled();
}

void DialogActionBar::SetCanExecuteOK(bool value)
{
    _canExecuteOK = value;
    UpdateEnabled();
}

void DialogActionBar::SetCanExecuteApply(bool value)
{
    _canExecuteApply = value;
    UpdateEnabled();
}

// Concerns the info icon alone; the red reason line has its own state in _reasonShown.
void DialogActionBar::SetShowValidationInfo(bool value)
{
    _showValidationInfo = value;
    _infoBorder->setVisible(value);
}

// While the reason line is open, a new message replaces the old one in place. Going from "A" to
// empty closes the line, and a following "B" stays hidden until ShowWhyOkCannotRun is called
// again.
void DialogActionBar::SetValidationMessage(const QString &value)
{
    _validationMessage = value;
    UpdateToolTips();
    UpdateReason();
}

// Returns false and changes nothing when there is no message to show. True means that the reason
// is on display, even if the focus could not move: the callback may be unset or return null, or
// its field may be hidden, disabled or refuse focus.
bool DialogActionBar::ShowWhyOkCannotRun()
{
    if (IsBlank(_validationMessage)) return false;
    _reasonShown = true;
    UpdateReason();
    QWidget *field = _blockingField ? _blockingField() : nullptr;
    if (field && field->isVisible() && field->isEnabled() && field->focusPolicy() != Qt::NoFocus)
        field->setFocus(Qt::OtherFocusReason);
    return true;
}

void DialogActionBar::UpdateReason()
{
    // Shown until the reason is gone; a later one waits for the next Enter.
    if (IsBlank(_validationMessage)) _reasonShown = false;
    _reasonText->setText(_reasonShown ? _validationMessage : QString());
    _reasonText->setVisible(_reasonShown);
}

void DialogActionBar::SetOkButtonName(const QString &value)
{
    _okButtonName = value;
    ApplyNamesSafe();
}

void DialogActionBar::SetCancelButtonName(const QString &value)
{
    _cancelButtonName = value;
    ApplyNamesSafe();
}

void DialogActionBar::SetInfoButtonName(const QString &value)
{
    _infoButtonName = value;
    ApplyNamesSafe();
}

void DialogActionBar::SetApplyButtonName(const QString &value)
{
    _applyButtonName = value;
    ApplyNamesSafe();
}

void DialogActionBar::SetExpandSupported(bool value)
{
    _expandSupported = value;
    _expandButton->setVisible(value);
}

// An unchanged value returns early, so setting the same state again neither redraws the chevron
// nor moves the focus.
void DialogActionBar::SetIsExpanded(bool value)
{
    if (_isExpanded == value) return;
    _isExpanded = value;
    UpdateExpandIcon();
    ScheduleRestoreFocusAfterToggle();
}

void DialogActionBar::SetShowCancelButton(bool value)
{
    _showCancelButton = value;
    _cancelButton->setVisible(value);
}

// The accent depends on whether Apply is shown, so the classes are worked out again here.
void DialogActionBar::SetShowApplyButton(bool value)
{
    _showApplyButton = value;
    _applyButton->setVisible(value);
    UpdateButtonAccentClasses();
}

void DialogActionBar::SetOkButtonContent(const QString &value)
{
    _okButtonContent = value;
    ApplyCaptions();
}

void DialogActionBar::SetApplyButtonContent(const QString &value)
{
    _applyButtonContent = value;
    ApplyCaptions();
}

void DialogActionBar::SetCancelButtonContent(const QString &value)
{
    _cancelButtonContent = value;
    ApplyCaptions();
}

void DialogActionBar::SetAccentOkButton(bool value)
{
    _accentOkButton = value;
    UpdateButtonAccentClasses();
}

// A blank name keeps the one from the constructor. After the first show the name setters still
// store their value, but the widgets keep the names they have.
void DialogActionBar::ApplyNamesSafe()
{
    // Names are given only before the bar is first shown.
    if (_shownOnce) return;
    auto apply = [](QWidget *w, const QString &name) {
        if (w && !IsBlank(name) && w->objectName() != name) w->setObjectName(name);
    };
    apply(_okButton, _okButtonName);
    apply(_cancelButton, _cancelButtonName);
    apply(_applyButton, _applyButtonName);
    apply(_infoBorder, _infoButtonName);
}

// Null and empty differ: a null content takes the translated default, an empty but non-null one
// gives a button without text.
void DialogActionBar::ApplyCaptions()
{
    _okButton->setText(_okButtonContent.isNull() ? General::GetResource(QStringLiteral("OK"))
                                                 : _okButtonContent);
    _applyButton->setText(_applyButtonContent.isNull() ? General::GetResource(QStringLiteral("Apply"))
                                                       : _applyButtonContent);
    _cancelButton->setText(_cancelButtonContent.isNull() ? General::GetResource(QStringLiteral("Cancel"))
                                                         : _cancelButtonContent);
}

// Decides which button is green. With the OK accent, OK is green and Apply grey. Without it Apply
// is green, and OK turns grey only while Apply is shown, so a lone OK button still stands out.
void DialogActionBar::UpdateButtonAccentClasses()
{
    if (_accentOkButton) {
        _accentOkWasEverTrue = true;
        SetStyleClass(_okButton, QStringLiteral("ok-action"));
        SetStyleClass(_applyButton, QStringLiteral("apply-action-secondary"));
        return;
    }
    _accentOkWasEverTrue = false;
    SetStyleClass(_applyButton, QStringLiteral("apply-action"));
    SetStyleClass(_okButton,
                  _showApplyButton ? QStringLiteral("ok-action-secondary") : QStringLiteral("ok-action"));
}

// OK and Apply need three things: their flag, a command, and that command's consent. The expand
// button differs, as it is enabled without a command. The tool tips come last because they depend
// on the enabled states set here.
void DialogActionBar::UpdateEnabled()
{
    _okButton->setEnabled(_canExecuteOK && _okCommand && _okCommand->CanExecute());
    _applyButton->setEnabled(_canExecuteApply && _applyCommand && _applyCommand->CanExecute());
    _cancelButton->setEnabled(_cancelCommand && _cancelCommand->CanExecute());
    _expandButton->setEnabled(!_toggleExpandCommand || _toggleExpandCommand->CanExecute());
    UpdateToolTips();
}

void DialogActionBar::UpdateToolTips()
{
    // Messages may quote names the user typed.
    const QString tip = ToolTipText::Plain(_validationMessage);
    _infoBorder->setToolTip(tip);
    // Only a button that cannot be used explains itself; an enabled one has no tip.
    _okButton->setToolTip(_okButton->isEnabled() ? QString() : tip);
    _applyButton->setToolTip(_applyButton->isEnabled() ? QString() : tip);
}

void DialogActionBar::UpdateExpandIcon()
{
    _expandButton->setIcon(ChevronIcon(_isExpanded));
}

bool DialogActionBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _okButton) {
        // Shows the reason at once below the button, without the usual tool tip delay. Only the
        // CanExecuteOK flag counts here; when just the command refuses, the ordinary tool tip from
        // UpdateToolTips remains.
        if (event->type() == QEvent::Enter && !_canExecuteOK) {
            if (IsBlank(_validationMessage))
                QToolTip::hideText();
            else
                QToolTip::showText(_okButton->mapToGlobal(QPoint(0, _okButton->height())),
                                   ToolTipText::Plain(_validationMessage), _okButton);
        } else if (event->type() == QEvent::Leave) {
            QToolTip::hideText();
        }
    }
    // Keeps OK at least as wide as Cancel: a Cancel button grown to 140 pixels by a long caption
    // gives OK a minimum of 140. A hidden Cancel sets no minimum.
    if (watched == _cancelButton && event->type() == QEvent::Resize)
        _okButton->setMinimumWidth(_cancelButton->isVisible() ? _cancelButton->width() : 0);
    return QWidget::eventFilter(watched, event);
}

void DialogActionBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _shownOnce = true;
}

// The nearest overlay among the ancestors, or null when the bar stands outside one.
DraggableOverlay *DialogActionBar::FindOverlay() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *overlay = qobject_cast<DraggableOverlay *>(w)) return overlay;
    }
    return nullptr;
}

// Runs on the click, before the command can change the dialog. A widget outside the overlay is not
// remembered, since restoring it would pull the focus out of the dialog. If anything throws, the
// capture is emptied and the restore then has nothing to act on.
void DialogActionBar::CaptureFocusBeforeToggle()
{
    try {
        _overlayAncestor = FindOverlay();
        QWidget *previous = GlobalFocusTracker::LastFocused();
        _capturedNavigationMethod = GlobalFocusTracker::CurrentNavigationMethod();
        if (previous && _overlayAncestor &&
            (previous == _overlayAncestor || _overlayAncestor->isAncestorOf(previous)))
            _savedFocus = previous;
        else
            _savedFocus = nullptr;
    } catch (...) {
        _savedFocus = nullptr;
        _capturedNavigationMethod = NavigationMethod::Unspecified;
    }
}

// Posted and not called directly: while _isExpanded is being set, the elements that should get the
// focus may still be hidden.
void DialogActionBar::ScheduleRestoreFocusAfterToggle()
{
    UiDispatcher::Post(
        DispatcherPriority::Background, [this] { RestoreFocusAfterToggle(); }, this);
}

// Tries three targets in turn: the named first element of the expanded part, the widget focused
// before the toggle, and the overlay's initial element. The first is skipped after a mouse click
// and on collapsing.
void DialogActionBar::RestoreFocusAfterToggle()
{
    try {
        DraggableOverlay *overlay = _overlayAncestor ? _overlayAncestor.data() : FindOverlay();
        if (!overlay) return;
        QPointer<QWidget> saved = _savedFocus;
        const NavigationMethod method = _capturedNavigationMethod;
        // Cleared before the attempts, so one capture serves one restore. A later change with no
        // click on the toggle before it finds both empty and leaves the focus alone.
        _savedFocus = nullptr;
        _capturedNavigationMethod = NavigationMethod::Unspecified;
        if (method == NavigationMethod::Unspecified && !saved) return;

        auto trySaved = [&] {
            QWidget *w = saved;
            // Collapsing may have hidden the saved widget or removed it from the overlay, so it is
            // checked again here.
            if (!w || !(w == overlay || overlay->isAncestorOf(w)) || !w->isVisible() || !w->isEnabled() ||
                w->focusPolicy() == Qt::NoFocus)
                return false;
            w->setFocus(Qt::OtherFocusReason);
            // setFocus may not take effect, so the result is read back. A descendant counts as
            // success, because a composite such as DateField passes the focus on to its inner
            // editor.
            QWidget *f = w->window()->focusWidget();
            return f && (f == w || w->isAncestorOf(f));
        };

        if (method != NavigationMethod::Pointer && _isExpanded && !IsBlank(_firstExpandedFocusElementName)) {
            QWidget *root = overlay->DialogContent();
            if (root) {
                // Several widgets may share the name; the first usable one is taken. If it does
                // not hold the focus, the search ends and the saved widget is tried.
                for (QWidget *w : root->findChildren<QWidget *>(_firstExpandedFocusElementName)) {
                    if (w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
                        // With the Tab reason a line edit selects its whole text, as if the user
                        // had tabbed into it; the saved widget above gets the focus without that.
                        w->setFocus(Qt::TabFocusReason);
                        if (w->window()->focusWidget() == w || w->isAncestorOf(w->window()->focusWidget()))
                            return;
                        break;
                    }
                }
            }
        }
        if (!trySaved()) overlay->FocusInitialElement();
    } catch (...) {
        // the restore is a courtesy; it never fails the toggle
    }
}
