/*
 * Builds the About box: a framed panel with an enlarged bold title and a centred version label
 * from moduleVersionText, and an OK button that closes the dialog through accept.
 */
#include "shell/ui/TfrmAboutDll.h"

#include "platform/ui/WindowKit.h"
#include "shell/ModuleInfo.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace vorlan {

TfrmAboutDll::TfrmAboutDll(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Vorlan"));
    setWindowIcon(ui::moduleIcon());
    auto *layout = new QVBoxLayout(this);
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *panelLayout = new QVBoxLayout(panel);
    auto *title = new QLabel(QStringLiteral("Vorlan"), panel);
    QFont f = title->font();
    // Doubles the default size, so a 9-point font becomes 18 points.
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    // The version text is set once here, when the dialog is built.
    Version = new QLabel(moduleVersionText(), panel);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(title);
    panelLayout->addWidget(Version);
    layout->addWidget(panel);
    auto *ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ok->setCenterButtons(true);
    layout->addWidget(ok);
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Keeps the dialog at least 300 pixels wide whatever the text length.
    setMinimumWidth(300);
}

} // namespace vorlan
