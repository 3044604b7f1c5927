/*
 * A modal selection dialog over a SelectionList, built from a grid on the list's rows and three
 * panels that start hidden. The search panel, the Nav/Filtr group and the property buttons stay
 * hidden until setMode shows them according to the list's mode, so a caller runs setMode before
 * exec. Every handler goes through run, so an exception becomes an error box and the dialog stays
 * open. A successful select stores the row in m_selected and accepts. Add, rename and delete reset
 * the Select button and move to the first row when the list reports a change.
 */
#include "TfrmSelSprG.h"

#include "platform/widgets/WindowKit.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

TfrmSelSprG::TfrmSelSprG(Connection &db, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_list(db, prompter)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmSelSprG"));
    auto *layout = new QVBoxLayout(this);

    PanSearch = named(new QWidget, "PanSearch");
    auto *search = new QHBoxLayout(PanSearch);
    search->setContentsMargins(0, 0, 0, 0);
    search->addWidget(new QLabel(QStringLiteral("Поиск:")));
    FindStr = named(new QLineEdit, "FindStr");
    selectAllOnClick(FindStr);
    search->addWidget(FindStr, 1);
    rbKod = named(new QRadioButton(QStringLiteral("Код")), "rbKod");
    rbName = named(new QRadioButton(QStringLiteral("Наим.")), "rbName");
    // Search starts by name; the rbKod handler below switches the list's search field.
    rbName->setChecked(true);
    search->addWidget(rbKod);
    search->addWidget(rbName);
    PanSearch->hide();
    layout->addWidget(PanSearch);

    DBGridSpr = named(new QTableView, "DBGridSpr");
    setUpGrid(DBGridSpr);
    DBGridSpr->setModel(&m_list.rows());
    DBGridSpr->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(DBGridSpr, 1);

    auto *bottom = new QHBoxLayout;
    btnSelect = named(new QPushButton(QStringLiteral("Выбрать")), "btnSelect");
    btnClose = named(new QPushButton(QStringLiteral("Отменить")), "btnClose");
    // As the default button, Select also takes Enter pressed in the search edit.
    btnSelect->setDefault(true);
    rgTypeSearch = named(new QGroupBox(QStringLiteral("Тип поиска")), "rgTypeSearch");
    auto *types = new QHBoxLayout(rgTypeSearch);
    // These sit in the group box while rbKod and rbName sit in PanSearch, so each pair excludes
    // only its own partner.
    rbNav = new QRadioButton(QStringLiteral("Nav"));
    rbFiltr = new QRadioButton(QStringLiteral("Filtr"));
    rbNav->setChecked(true);
    types->addWidget(rbNav);
    types->addWidget(rbFiltr);
    rgTypeSearch->hide();
    bottom->addWidget(rgTypeSearch);
    bottom->addStretch();
    bottom->addWidget(btnSelect);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    PanProperties = named(new QWidget, "PanProperties");
    auto *props = new QHBoxLayout(PanProperties);
    props->setContentsMargins(0, 0, 0, 0);
    btnAdd = named(new QPushButton(QStringLiteral("Новый")), "btnAdd");
    btnAdd->setToolTip(QStringLiteral("Добавить новый элемент"));
    btnEdit = named(new QPushButton(QStringLiteral("Изменить")), "btnEdit");
    btnEdit->setToolTip(QStringLiteral("Редактировать элемент"));
    btnDelSV = named(new QPushButton(QStringLiteral("Удалить")), "btnDelSV");
    btnDelSV->setToolTip(QStringLiteral("Удалить элемент"));
    props->addWidget(btnAdd);
    props->addWidget(btnEdit);
    props->addWidget(btnDelSV);
    props->addStretch();
    PanProperties->hide();
    layout->addWidget(PanProperties);

    connect(btnSelect, &QPushButton::clicked, this, [this] { run([this] { btnSelectClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridSpr, &QTableView::doubleClicked, this,
            [this] { run([this] { btnSelectClick(); }); });
    connect(FindStr, &QLineEdit::textChanged, this, [this] { run([this] { applySearch(); }); });
    // Checking rbName unchecks rbKod and fires this with false, so this single connection sets the
    // search field both ways.
    connect(rbKod, &QRadioButton::toggled, this, [this](bool on) {
        m_list.setSearchByCode(on);
        FindStr->setFocus();
        run([this] { applySearch(); });
    });
    // This also fires with false when Nav is checked, and the new search then unhides the rows the
    // filter hid.
    connect(rbFiltr, &QRadioButton::toggled, this, [this] { run([this] { applySearch(); }); });
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        run([this] {
            if (m_list.addValue())
                afterChange();
        });
    });
    connect(btnEdit, &QPushButton::clicked, this, [this] {
        run([this] {
            if (m_list.renameValue(currentRow(DBGridSpr)))
                afterChange();
        });
    });
    connect(btnDelSV, &QPushButton::clicked, this, [this] {
        run([this] {
            if (m_list.deleteValue(currentRow(DBGridSpr)))
                afterChange();
        });
    });
    // After any reload an empty list leaves Select disabled.
    connect(&m_list.rows(), &QAbstractItemModel::modelReset, this,
            [this] { btnSelect->setEnabled(!m_list.isEmpty()); });
    resize(520, 420);
    // Sets the default caption; setMode replaces it when the mode has a caption of its own.
    placeDialog(this, SelectionList::kDefaultCaption);
}

void TfrmSelSprG::run(const std::function<void()> &handler)
{
    guarded(m_prompter, handler);
}

void TfrmSelSprG::setMode(int mode, qint64 currentId)
{
    run([&] {
        m_list.setMode(mode);
        if (!m_list.modeCaption().isEmpty())
            setWindowTitle(m_list.modeCaption());
        PanSearch->setVisible(m_list.hasSearch());
        rgTypeSearch->setVisible(m_list.hasSearch());
        PanProperties->setVisible(m_list.isPropertyMode());
        if (mode == SelectionList::Products)
            DBGridSpr->setColumnWidth(0, 40);
        btnSelect->setEnabled(!m_list.isEmpty());
        // With no current id, or one that findId does not find, max(row, 0) falls back to the
        // first row.
        const int row = currentId > 0 ? m_list.rows().findId(currentId) : 0;
        setCurrentRow(DBGridSpr, std::max(row, 0));
    });
}

void TfrmSelSprG::btnSelectClick()
{
    // An empty result leaves the dialog open.
    if (const auto row = m_list.select(currentRow(DBGridSpr))) {
        m_selected = *row;
        accept();
    }
}

void TfrmSelSprG::applySearch()
{
    if (!m_list.hasSearch())
        return;
    const QString text = FindStr->text();
    const bool filter = rbFiltr->isChecked();
    QueryRowsModel &rows = m_list.rows();
    if (filter) {
        // The whole result is read first, so the filter also hides or shows rows that the lazy
        // model had not fetched yet.
        rows.fetchAll();
        int first = -1;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const bool match = m_list.rowMatches(r, text);
            DBGridSpr->setRowHidden(r, !match);
            if (match && first < 0)
                first = r;
        }
        // With no match, first stays -1, setCurrentRow ignores it, and the current index stays
        // where it was, even on a hidden row.
        setCurrentRow(DBGridSpr, first);
        return;
    }
    // Nav mode shows every row again, including rows an earlier filter hid, and only moves the
    // cursor. When nothing is found, the current row is kept.
    for (int r = 0; r < rows.rowCount(); ++r)
        DBGridSpr->setRowHidden(r, false);
    const int row = m_list.findRow(text);
    if (row >= 0)
        setCurrentRow(DBGridSpr, row);
}

void TfrmSelSprG::afterChange()
{
    btnSelect->setEnabled(!m_list.isEmpty());
    setCurrentRow(DBGridSpr, 0);
}

} // namespace vorlan
