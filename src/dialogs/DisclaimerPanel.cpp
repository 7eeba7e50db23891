/*
 * Builds the terms panel and connects its three buttons. The constructor stacks an intro, a
 * scrolling column of terms and a row with the two answers inside a card, and creates the public
 * buttons. SetDataContext later binds those buttons to the view model's commands, so the panel
 * holds no decision logic itself.
 */
#include "dialogs/DisclaimerPanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "dialogs/DialogViewKit.h"
#include "dialogs/DisclaimerPanelViewModel.h"
#include "mvvm/Bindings.h"

using namespace DialogViewKit;

namespace {

// Shared by the ordinary sections; the privacy section uses green styles of its own.
const QString kHeader =
    QStringLiteral("font-size: 13px; font-weight: 600; color: #333333; margin-top: 12px;");
const QString kBody = QStringLiteral("font-size: 12px; color: #555555;");

} // namespace

DisclaimerPanel::DisclaimerPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DisclaimerPanel"));
    QVBoxLayout *content = nullptr;
    // Card fills in content, so nothing can be added to it before this call.
    QFrame *card = Card(this, QStringLiteral("DisclaimerCard"), 480, 550, &content);
    content->setSpacing(8);
    content->addWidget(ResourceLabel(card, u"DisclaimerIntro",
                                     QStringLiteral("font-size: 13px; color: #444444; margin-bottom: 8px;")));

    auto *scroll = new QScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    // The terms take the viewport's width, so the labels wrap and no horizontal bar is needed.
    // Without this the widget would keep its own size and long lines could be cut off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(380);
    scroll->setMinimumHeight(300);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    auto *terms = new QWidget;
    terms->setObjectName(QStringLiteral("DisclaimerTerms"));
    // The selector names this one widget, so the background rule does not spread to the labels
    // inside it.
    terms->setStyleSheet(QStringLiteral("#DisclaimerTerms { background: #FFFFFF; }"));
    auto *stack = new QVBoxLayout(terms);
    // The 12 px on the right keep the text clear of the vertical scroll bar.
    stack->setContentsMargins(0, 0, 12, 0);
    stack->setSpacing(4);
    // Adds a header and its body to the end of the column, so the order of the calls is the order
    // on screen.
    auto section = [terms, stack](const char16_t *header, const char16_t *body) {
        stack->addWidget(ResourceLabel(terms, header, kHeader));
        stack->addWidget(ResourceLabel(terms, body, kBody));
    };
    section(u"DisclaimerWarrantyHeader", u"DisclaimerWarranty");
    section(u"DisclaimerLiabilityHeader", u"DisclaimerLiability");
    stack->addWidget(ResourceLabel(
        terms, u"DisclaimerPrivacyHeader",
        QStringLiteral("font-size: 13px; font-weight: 600; color: #2E7D32; margin-top: 12px;")));
    auto *privacyBox = new QFrame(terms);
    privacyBox->setObjectName(QStringLiteral("DisclaimerPrivacyBox"));
    privacyBox->setStyleSheet(
        QStringLiteral("#DisclaimerPrivacyBox { background: #E8F5E9; border-radius: 4px; }"));
    auto *privacyLayout = new QVBoxLayout(privacyBox);
    privacyLayout->setContentsMargins(12, 8, 12, 8);
    privacyLayout->addWidget(
        ResourceLabel(privacyBox, u"DisclaimerPrivacy", QStringLiteral("font-size: 12px; color: #2E7D32;")));
    stack->addWidget(privacyBox);
    PrivacyPolicyButton = new QPushButton(terms);
    PrivacyPolicyButton->setObjectName(QStringLiteral("PrivacyPolicyButton"));
    PrivacyPolicyButton->setCursor(Qt::PointingHandCursor);
    PrivacyPolicyButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; padding: 0; font-size: 12px; color: #1976D2; "
        "text-decoration: underline; text-align: left; }"));
    // Bound here and not through ResourceCaption because the arrow must be put before the text
    // again at each update.
    Bind::ResourceText(PrivacyPolicyButton, QStringLiteral("PrivacyPolicy"), [this](const QString &text) {
        PrivacyPolicyButton->setText(QStringLiteral("→ ") + text);
    });
    // The alignment keeps the button at its own width, so the empty space beside the link is not
    // clickable.
    stack->addWidget(PrivacyPolicyButton, 0, Qt::AlignLeft);
    section(u"DisclaimerResponsibilityHeader", u"DisclaimerResponsibility");
    section(u"DisclaimerGoverningLawHeader", u"DisclaimerGoverningLaw");
    // Takes up spare height, so short terms stay at the top without being spread out.
    stack->addStretch(1);
    scroll->setWidget(terms);
    content->addWidget(scroll, 1);

    // The answers belong to the card and not to the scrolled widget, so they stay visible at any
    // scroll position. The equal stretches at both ends centre them.
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 16, 0, 0);
    buttons->setSpacing(16);
    buttons->addStretch(1);
    DisclaimerDeclineButton = new QPushButton(card);
    DisclaimerDeclineButton->setObjectName(QStringLiteral("DisclaimerDeclineButton"));
    // In a QDialog a push button is auto-default, so Enter could press it. Turning that off on
    // both answers means that neither is given by a stray Enter while the focus is elsewhere.
    DisclaimerDeclineButton->setAutoDefault(false);
    DisclaimerDeclineButton->setMinimumWidth(140);
    DisclaimerDeclineButton->setStyleSheet(QStringLiteral(
        "QPushButton { padding: 8px 14px; background: #E0E0E0; color: #333333; border: none; border-radius: "
        "3px; }"
        "QPushButton:hover { background: #BDBDBD; } QPushButton:pressed { background: #9E9E9E; }"));
    ResourceCaption(DisclaimerDeclineButton, u"DisclaimerDeclineButton");
    DisclaimerAcceptButton = new QPushButton(card);
    DisclaimerAcceptButton->setObjectName(QStringLiteral("DisclaimerAcceptButton"));
    DisclaimerAcceptButton->setAutoDefault(false);
    DisclaimerAcceptButton->setMinimumWidth(140);
    DisclaimerAcceptButton->setStyleSheet(QStringLiteral(
        "QPushButton { padding: 8px 14px; background: #4CAF50; color: white; font-weight: 700; border: none; "
        "border-radius: 3px; }"
        "QPushButton:hover { background: #46A049; } QPushButton:pressed { background: #3D8E41; }"));
    ResourceCaption(DisclaimerAcceptButton, u"DisclaimerAcceptButton");
    buttons->addWidget(DisclaimerDeclineButton);
    buttons->addWidget(DisclaimerAcceptButton);
    buttons->addStretch(1);
    content->addLayout(buttons);
}

// Call it after construction, when the buttons exist. A null view model is stored and nothing is
// bound.
void DisclaimerPanel::SetDataContext(DisclaimerPanelViewModel *vm)
{
    _viewModel = vm;
    if (!vm) return;
    Bind::CommandTo(PrivacyPolicyButton, vm->PrivacyPolicyCommand());
    Bind::CommandTo(DisclaimerDeclineButton, vm->DeclineCommand());
    Bind::CommandTo(DisclaimerAcceptButton, vm->AcceptCommand());
}
