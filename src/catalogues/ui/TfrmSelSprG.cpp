/*
 * Builds the selection dialog around a SelectionList, which owns the rows model shown in the grid
 * along with the mode, search and filter state. The dialog shows or hides its search and property
 * panels to match the list and turns clicks into list calls. setMode is meant to be called once,
 * before showing: it sets the title, the panels, the column widths and the start row, then sizes
 * the dialog. Most handlers go through run, which hands them to guarded together with the
 * prompter. The chosen row lands in m_selected, and the dialog is accepted only when the list's
 * select yields a row.
 */
#include "catalogues/ui/TfrmSelSprG.h"

#include "platform/ui/WindowKit.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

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
    // Search goes by name unless rbKod is picked; only rbKod's toggle tells the list which one is
    // in use.
    rbName->setChecked(true);
    search->addWidget(rbKod);
    search->addWidget(rbName);
    // Stays hidden until setMode finds that the mode has a search.
    PanSearch->hide();
    layout->addWidget(PanSearch);

    DBGridSpr = named(new QTableView, "DBGridSpr");
    setUpGrid(DBGridSpr);
    // The grid views the list's own rows model, so each reset of that model reaches the grid
    // directly and triggers the modelReset handler below.
    DBGridSpr->setModel(&m_list.rows());
    DBGridSpr->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(DBGridSpr, 1);

    auto *bottom = new QHBoxLayout;
    btnSelect = named(new QPushButton(QStringLiteral("Выбрать")), "btnSelect");
    btnClose = named(new QPushButton(QStringLiteral("Отменить")), "btnClose");
    btnSelect->setDefault(true);
    rgTypeSearch = named(new QGroupBox(QStringLiteral("Тип поиска")), "rgTypeSearch");
    auto *types = new QHBoxLayout(rgTypeSearch);
    rbNav = new QRadioButton(QStringLiteral("Nav"));
    rbFiltr = new QRadioButton(QStringLiteral("Filtr"));
    // Nav moves to the matching row and keeps every row visible; Filtr hides the rows that do not
    // match (see applySearch).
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

    // The button and a double click on the grid both end in btnSelectClick.
    connect(btnSelect, &QPushButton::clicked, this, [this] { run([this] { btnSelectClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridSpr, &QTableView::doubleClicked, this,
            [this] { run([this] { btnSelectClick(); }); });
    connect(FindStr, &QLineEdit::textChanged, this, [this] { run([this] { applySearch(); }); });
    // toggled fires both when rbKod turns on and when picking rbName turns it off, so this one
    // handler covers both buttons. The handler also refocuses the search text and searches again.
    connect(rbKod, &QRadioButton::toggled, this, [this](bool on) {
        m_list.setSearchByCode(on);
        FindStr->setFocus();
        run([this] { applySearch(); });
    });
    // Fires on both directions of the switch, so going back to Nav re-runs the search, which
    // unhides the rows.
    connect(rbFiltr, &QRadioButton::toggled, this, [this] { run([this] { applySearch(); }); });
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        run([this] {
            // afterChange runs only when the list reports that something changed, here and for
            // rename and delete.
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
    // Any reset of the rows, whether after a mode, a filter or an edit, enables Select only while
    // at least one row is shown.
    connect(&m_list.rows(), &QAbstractItemModel::modelReset, this,
            [this] { btnSelect->setEnabled(m_list.hasShownRows()); });
    // Enter chooses the current row, as a double click does; no other button is a default.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    btnSelect->setDefault(true);
    // Placed under the default caption; setMode places the dialog again once the mode's title and
    // columns are known.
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
        // An empty mode caption leaves the current title in place.
        if (!m_list.modeCaption().isEmpty())
            setWindowTitle(m_list.modeCaption());
        PanSearch->setVisible(m_list.hasSearch());
        rgTypeSearch->setVisible(m_list.hasSearch());
        PanProperties->setVisible(m_list.isPropertyMode());
        fitColumns();
        btnSelect->setEnabled(m_list.hasShownRows());
        // With no currentId the first row is used; a negative result from findId (the id is not in
        // the list) also falls back to row 0 through std::max.
        const int row = currentId > 0 ? m_list.rows().findId(currentId) : 0;
        setCurrentRow(DBGridSpr, std::max(row, 0));
        placeDialog(this, windowTitle()); // the size follows the mode's columns
    });
}

void TfrmSelSprG::btnSelectClick()
{
    // An empty result means nothing can be chosen, and the dialog stays open.
    if (const auto row = m_list.select(currentRow(DBGridSpr))) {
        m_selected = *row;
        accept();
    }
}

void TfrmSelSprG::applySearch()
{
    // Modes without search ignore typing and the search switches.
    if (!m_list.hasSearch())
        return;
    const QString text = FindStr->text();
    m_list.setFilter(rbFiltr->isChecked(), text);
    QueryRowsModel &rows = m_list.rows();
    // Hides each row that the list does not mark as shown.
    for (int r = 0; r < rows.rowCount(); ++r)
        DBGridSpr->setRowHidden(r, !m_list.isShown(r));
    if (m_list.isFiltered()) {
        // With no row left there is nothing to choose, not even the row that was current.
        const int first = m_list.firstShown();
        if (first < 0)
            DBGridSpr->setCurrentIndex(QModelIndex());
        else
            setCurrentRow(DBGridSpr, first);
    } else {
        // Nav mode: jumps to the row matching the text; with no match, the current row stays where
        // it was.
        const int row = m_list.findRow(text);
        if (row >= 0)
            setCurrentRow(DBGridSpr, row);
    }
    btnSelect->setEnabled(m_list.hasShownRows());
}

void TfrmSelSprG::fitColumns()
{
    // Each column as wide as its title and the names of the first rows, up to a limit; the
    // last one takes the rest of the grid.
    const int ch = DBGridSpr->fontMetrics().averageCharWidth();
    // Example: with an average character width of 7, each column gets its content width plus 7,
    // held between 28 and 420 pixels.
    DBGridSpr->resizeColumnsToContents();
    for (int c = 0; c < DBGridSpr->model()->columnCount(); ++c)
        DBGridSpr->setColumnWidth(c, std::clamp(DBGridSpr->columnWidth(c) + ch, 4 * ch, 60 * ch));
    DBGridSpr->horizontalHeader()->setStretchLastSection(true);
}

QSize TfrmSelSprG::sizeHint() const
{
    // The base hint is used until the grid and its model exist.
    if (!DBGridSpr || !DBGridSpr->model())
        return QDialog::sizeHint();
    // Sums the column widths plus both frames and 40 pixels of margin. For example, with a frame
    // of 1 and three columns of 150: 2 + 40 + 450 = 492, which is raised to the 520 minimum. The
    // height is fixed at 440 and both sizes are kept within 90% of the screen.
    int width = 2 * DBGridSpr->frameWidth() + 40;
    for (int c = 0; c < DBGridSpr->model()->columnCount(); ++c)
        width += DBGridSpr->columnWidth(c);
    const QSize want(std::max(width, 520), 440);
    return screen() ? want.boundedTo(screen()->availableGeometry().size() * 0.9) : want;
}

void TfrmSelSprG::afterChange()
{
    btnSelect->setEnabled(m_list.hasShownRows());
    // After an add, rename or delete the grid goes back to the first row.
    setCurrentRow(DBGridSpr, 0);
}

} // namespace vorlan
