#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

namespace vorlan {

class DataServices;

// "Параметры работы модуля...": the order numbering of the module.
class TfrmParamMod : public QDialog
{
    Q_OBJECT
public:
    TfrmParamMod(DataServices &services, QWidget *parent = nullptr);
    void accept() override;

    QComboBox *cbNewNumSakaz = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    DataServices &m_services;
};

} // namespace vorlan
