#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace vorlan {

// "Список документов": the document kinds the order journal lists.
class TfrmListDocGMF : public QDialog
{
    Q_OBJECT
public:
    TfrmListDocGMF(qint16 &kinds, QWidget *parent = nullptr);
    void accept() override;

    QListWidget *cbListDOC = nullptr;
    QPushButton *btnSelect = nullptr;
    QPushButton *btnClose = nullptr;

private:
    qint16 &m_kinds;
};

} // namespace vorlan
