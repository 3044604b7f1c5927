/*
 * Shows the given text for editing in a fixed 640 × 300 dialog; "Сохранить" accepts it, and text()
 * reads back the edited text.
 */
#include "order/ui/TfrmMemoTXT.h"

#include "platform/ui/WindowKit.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

TfrmMemoTXT::TfrmMemoTXT(const QString &text, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmMemoTXT"));
    auto *layout = new QVBoxLayout(this);
    MemoTXT = named(new QPlainTextEdit(text), "MemoTXT");
    // The vertical scroll bar stays visible even for short text.
    MemoTXT->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(MemoTXT);
    BitBtn1 = named(new QPushButton(QStringLiteral("Сохранить")), "BitBtn1");
    BitBtn1->setAutoDefault(false);
    layout->addWidget(BitBtn1, 0, Qt::AlignRight);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(640, 300);
    placeDialog(this, QStringLiteral("Дополнительная информация"));
}

QString TfrmMemoTXT::text() const
{
    return MemoTXT->toPlainText();
}

} // namespace vorlan
