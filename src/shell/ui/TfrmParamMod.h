#pragma once

#include "context/ModuleParams.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vorlan {

class DataServices;

// "Параметры работы модуля...": the order numbering of the module and the workshop's stages
// (added, renamed, removed and moved through WorkshopStageList; a refusal shows under the
// list). "Сохранить" writes both.
class TfrmParamMod : public QDialog
{
    Q_OBJECT
public:
    TfrmParamMod(DataServices &services, QWidget *parent = nullptr);
    void accept() override;

    QComboBox *cbNewNumSakaz = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QListWidget *lbStages = nullptr;
    QLineEdit *edStageName = nullptr;
    QPushButton *btnStageAdd = nullptr;
    QPushButton *btnStageRename = nullptr;
    QPushButton *btnStageDelete = nullptr;
    QPushButton *btnStageUp = nullptr;
    QPushButton *btnStageDown = nullptr;
    QLabel *lblStageError = nullptr;

private:
    // Runs one change of the list: the list shown again on the row `select` returns, or the
    // refusal shown.
    void changeStages(const std::function<QString(int row)> &change, int moveBy = 0);
    void showStages(int row);

    DataServices &m_services;
    WorkshopStageList m_stages;
};

} // namespace vorlan
