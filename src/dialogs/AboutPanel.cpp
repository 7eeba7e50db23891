#include "dialogs/AboutPanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/AppIcon.h"
#include "dialogs/AboutPanelViewModel.h"
#include "dialogs/DialogViewKit.h"
#include "dialogs/DisclaimerPanelViewModel.h"
#include "mvvm/Bindings.h"

using namespace DialogViewKit;

namespace {

// Takes away the push button's frame and padding, so that a link shows as bare text; both link
// buttons start from it.
const QString kLinkButton =
    QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; }");

// The label comes back without text; `parent` owns it, so callers need not delete it.
QLabel *Centred(QWidget *parent, const QString &style)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setStyleSheet(style);
    return label;
}

} // namespace

AboutPanel::AboutPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AboutPanel"));
    QVBoxLayout *content = nullptr;
    // Card hands its layout back through the last argument; `content` is null before this call.
    QFrame *card = Card(this, QStringLiteral("AboutCard"), 320, 400, &content);
    content->setSpacing(16);
    auto *icon = new AppIcon(card);
    icon->setFixedSize(64, 64);
    content->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel *name = Centred(card, QStringLiteral("font-size: 22px; font-weight: 700; color: #333333;"));
    name->setText(QStringLiteral("Quorvell"));
    content->addWidget(name);
    VersionText = Centred(card, QStringLiteral("font-size: 14px; color: #666666;"));
    VersionText->setObjectName(QStringLiteral("VersionText"));
    content->addWidget(VersionText);
    CopyrightText = Centred(card, QStringLiteral("font-size: 12px; color: #888888;"));
    content->addWidget(CopyrightText);
    LicenseText = Centred(card, QStringLiteral("font-size: 12px; color: #888888;"));
    content->addWidget(LicenseText);

    WebsiteButton = new QPushButton(card);
    WebsiteButton->setObjectName(QStringLiteral("WebsiteButton"));
    WebsiteButton->setStyleSheet(kLinkButton);
    WebsiteButton->setCursor(Qt::PointingHandCursor);
    // A layout inside the button lets it show two labels in different colours, which a button's
    // own text cannot.
    auto *websiteRow = new QHBoxLayout(WebsiteButton);
    websiteRow->setContentsMargins(0, 0, 0, 0);
    websiteRow->setSpacing(4);
    websiteRow->addWidget(
        ResourceLabel(WebsiteButton, u"Website", QStringLiteral("font-size: 12px; color: #888888;")));
    // Shows the host alone; the click goes through the command, which uses the full address.
    auto *host = new QLabel(DisclaimerPanelViewModel::WebsiteAddress().host(), WebsiteButton);
    host->setStyleSheet(QStringLiteral("font-size: 12px; color: #1976D2; text-decoration: underline;"));
    websiteRow->addWidget(host);
    // Mouse events pass through the labels to the button, so a click on either text presses it.
    // This has to follow both labels, since findChildren sees only those already there.
    for (QLabel *label : WebsiteButton->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A push button's size hint counts its own text and icon, not a layout inside it; without this
    // minimum the two labels could be cut off.
    WebsiteButton->setMinimumSize(websiteRow->sizeHint());
    content->addWidget(WebsiteButton, 0, Qt::AlignHCenter);

    PrivacyPolicyButton = new QPushButton(card);
    PrivacyPolicyButton->setObjectName(QStringLiteral("PrivacyPolicyButton"));
    PrivacyPolicyButton->setCursor(Qt::PointingHandCursor);
    // Both rules have the same selector and add up: frameless from the first, small blue
    // underlined text from the second.
    PrivacyPolicyButton->setStyleSheet(
        kLinkButton +
        QStringLiteral("QPushButton { font-size: 12px; color: #1976D2; text-decoration: underline; }"));
    ResourceCaption(PrivacyPolicyButton, u"PrivacyPolicy");
    content->addWidget(PrivacyPolicyButton, 0, Qt::AlignHCenter);

    OkButton = new QPushButton(card);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    // The frame focuses it first (the links before it would take Return) and it is the default.
    OkButton->setAutoDefault(false);
    OkButton->setDefault(true);
    OkButton->setMinimumWidth(100);
    OkButton->setStyleSheet(QStringLiteral(
        "QPushButton { margin-top: 8px; padding: 8px 14px; color: white; font-weight: 700; background: "
        "#4CAF50; "
        "border: none; border-radius: 3px; }"
        "QPushButton:hover { background: #46A049; } QPushButton:pressed { background: #3D8E41; }"));
    ResourceCaption(OkButton, u"OK");
    content->addWidget(OkButton, 0, Qt::AlignHCenter);
}

void AboutPanel::SetDataContext(AboutPanelViewModel *vm)
{
    _viewModel = vm;
    // Null leaves the texts and commands of an earlier model in place.
    if (!vm) return;
    const QString version = vm->Version();
    // "Version {0}" is the product's fixed format, as the name beside it.
    VersionText->setText(QStringLiteral("Version ") + version);
    // Plain copies are enough, without a binding: the model sets these texts in its constructor
    // and has no setters for them.
    CopyrightText->setText(vm->Copyright());
    LicenseText->setText(vm->License());
    Bind::CommandTo(WebsiteButton, vm->WebsiteCommand());
    Bind::CommandTo(PrivacyPolicyButton, vm->PrivacyPolicyCommand());
    Bind::CommandTo(OkButton, vm->OkCommand());
}
