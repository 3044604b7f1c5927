/*
 * Builds the price dialog over a PriceList, which holds the goods item, its price types, the rows
 * model of prices and the current price text and date. SetGoods loads the item and fills the type
 * combo. Picking a type, clicking a price row, or setting or deleting a price each change the
 * list, and then showFields copies the list's text and date into the edit fields. New and edited
 * price types go through a TfrmEdTCG dialog, after which the types are reloaded and the combo is
 * refilled.
 */
#include "catalogues/ui/TfrmSetCenaG.h"

#include "catalogues/ui/TfrmEdTCG.h"
#include "platform/ui/WindowKit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace vorlan {

using namespace ui;

TfrmSetCenaG::TfrmSetCenaG(DataServices &services, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , m_services(services)
    , m_prompter(prompter)
    , m_prices(services, prompter)
{
    setObjectName(QStringLiteral("TfrmSetCenaG"));
    auto *layout = new QVBoxLayout(this);
    auto *types = new QHBoxLayout;
    cbTypeCen = named(new QComboBox, "cbTypeCen");
    cbTypeCen->setMinimumWidth(200);
    btnNewTC = named(new QPushButton(QStringLiteral("Добавить тип цены")), "btnNewTC");
    btnEditTC = named(new QPushButton(QStringLiteral("Редактировать тип цены")), "btnEditTC");
    btnDelTC = named(new QPushButton(QStringLiteral("Удалить тип цены")), "btnDelTC");
    btnDelTC->setEnabled(false); // price types are not deleted
    types->addWidget(cbTypeCen, 1);
    types->addWidget(btnNewTC);
    types->addWidget(btnEditTC);
    types->addWidget(btnDelTC);
    layout->addLayout(types);

    auto *price = new QHBoxLayout;
    // The date starts at today and the price at 0 until a price row supplies them.
    dtpDateCena = named(new QDateEdit(QDate::currentDate()), "dtpDateCena");
    dtpDateCena->setCalendarPopup(true);
    dtpDateCena->setToolTip(QStringLiteral("Дата установки цены"));
    leCena = named(new QLineEdit(QStringLiteral("0")), "leCena");
    leCena->setToolTip(QStringLiteral("Цена"));
    btnSetCena = named(new QPushButton(QStringLiteral("Установить цену")), "btnSetCena");
    btndelCena = named(new QPushButton(QStringLiteral("Удалить цену")), "btndelCena");
    price->addWidget(dtpDateCena);
    price->addWidget(leCena);
    price->addWidget(btnSetCena);
    price->addWidget(btndelCena);
    layout->addLayout(price);

    DBGridSpr = named(new QTableView, "DBGridSpr");
    setUpGrid(DBGridSpr);
    DBGridSpr->setModel(&m_prices.rows());
    DBGridSpr->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(DBGridSpr, 1);
    auto *bottom = new QHBoxLayout;
    btnClose = named(new QPushButton(QStringLiteral("Закрыть")), "btnClose");
    bottom->addStretch();
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    // fillTypes blocks this signal while it refills the combo, so only a user's pick reaches
    // setTypeIndex.
    connect(cbTypeCen, &QComboBox::currentIndexChanged, this, [this](int index) {
        run([&] {
            m_prices.setTypeIndex(index);
            showFields();
        });
    });
    connect(DBGridSpr, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // Runs outside run: a click only makes the list pick a row, and showFields then copies
        // that row's values.
        m_prices.pickRow(index.row());
        showFields();
    });
    connect(btnSetCena, &QPushButton::clicked, this, [this] {
        run([this] {
            // The fields are copied into the list first because setPrice works from priceText and
            // date.
            m_prices.priceText = leCena->text();
            m_prices.date = dtpDateCena->date();
            if (m_prices.setPrice())
                showFields();
        });
    });
    connect(btndelCena, &QPushButton::clicked, this, [this] {
        run([this] {
            // The grid's current row says which price to delete; showFields runs only when the
            // list reports a deletion.
            if (m_prices.deletePrice(currentRow(DBGridSpr)))
                showFields();
        });
    });
    connect(btnNewTC, &QPushButton::clicked, this,
            [this] { run([this] { openTypeDialog(false); }); });
    connect(btnEditTC, &QPushButton::clicked, this,
            [this] { run([this] { openTypeDialog(true); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in a field presses no button: each command is a click of its own.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    placeDialog(this, QStringLiteral("Установка цены"));
}

void TfrmSetCenaG::run(const std::function<void()> &handler)
{
    guarded(m_prompter, handler);
}

void TfrmSetCenaG::SetGoods(qint64 goodsId)
{
    run([&] {
        m_prices.setGoods(goodsId);
        fillTypes();
    });
}

void TfrmSetCenaG::fillTypes()
{
    // Clearing and refilling would emit currentIndexChanged at each step; blocking it keeps the
    // type index that loadTypes or setGoods chose.
    const QSignalBlocker block(cbTypeCen);
    cbTypeCen->clear();
    cbTypeCen->addItems(m_prices.typeNames());
    cbTypeCen->setCurrentIndex(m_prices.typeIndex());
    // Editing needs at least one price type to edit.
    btnEditTC->setEnabled(!m_prices.typeNames().isEmpty());
    showFields();
}

void TfrmSetCenaG::showFields()
{
    // With no price rows, the fields keep whatever they already show.
    if (m_prices.rows().rowCount() > 0) {
        leCena->setText(m_prices.priceText);
        dtpDateCena->setDate(m_prices.date);
    }
}

void TfrmSetCenaG::openTypeDialog(bool existing)
{
    // Editing needs a selected type with a positive id.
    if (existing && m_prices.typeId() <= 0)
        return;
    TfrmEdTCG dialog(m_services.connection(), m_prompter, this);
    dialog.setWindowModality(Qt::WindowModal);
    // -1 opens the type dialog on a new type.
    dialog.LoadTC(existing ? m_prices.typeId() : -1);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // After an edit the same type stays selected; after adding a type the selection goes back to
    // index 0.
    m_prices.loadTypes(existing ? m_prices.typeIndex() : 0);
    fillTypes();
}

QSize TfrmSetCenaG::sizeHint() const
{
    // A fixed 640×420, kept within 90% of the screen.
    const QSize want(640, 420);
    return screen() ? want.boundedTo(screen()->availableGeometry().size() * 0.9) : want;
}

} // namespace vorlan
