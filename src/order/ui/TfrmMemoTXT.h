#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace vorlan {

// "Дополнительная информация": the module's conditions of sale that end every printed order;
// "Сохранить" closes the dialog with the OK result, the caller writes the text.
class TfrmMemoTXT : public QDialog
{
    Q_OBJECT
public:
    TfrmMemoTXT(const QString &text, QWidget *parent = nullptr);
    QString text() const;

    QPlainTextEdit *MemoTXT = nullptr;
    QPushButton *BitBtn1 = nullptr;
};

} // namespace vorlan
