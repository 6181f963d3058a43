/*
 * Builds the settings page: a scroll area holding groups of labelled boxes for service addresses,
 * the translation engine, the dictionary and the grammar server, each placed at designed
 * coordinates through the page's anchors. The constructor fills the boxes from a default Settings,
 * gives them spoken names and wires the buttons and change signals; settings reads every box back
 * into a Settings value. The groups must be built in the order shown, because tab orders chain
 * from one group's last widget to the next group, and the grammar group is placed below whatever
 * groups already exist.
 */
#include "SettingsPage.h"

#include "AccessibleNaming.h"
#include "Anchors.h"
#include "CheckerPage.h"
#include "ErrorGuard.h"
#include "LabelPlacement.h"
#include "LayoutFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace {

const QColor kSettingsColour(0, 64, 128);

// A group of the settings page, as wide as the page whatever its width.
constexpr int kSettingsGroupWidth = 765;

QGroupBox* settingsGroup(
    QWidget* page, vexa::Anchors& anchors, const char* name, const QString& caption, int top, int height)
{
    // The caption colour is set for both the WindowText and Text roles. The group is placed at x 4
    // and follows the page's left, top and right edges.
    auto* box = new QGroupBox(caption, page);
    box->setObjectName(QLatin1String(name));
    box->setFont(ToolPage::pixelFont(13));
    QPalette p = box->palette();
    p.setColor(QPalette::WindowText, kSettingsColour);
    p.setColor(QPalette::Text, kSettingsColour);
    box->setPalette(p);
    anchors.place(
        box, QRect(4, top, kSettingsGroupWidth, height), ToolPage::kDesign, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    return box;
}

// The box of a settings row: a narrower window narrows it, and never cuts
// what stands right of it.
void placeSettingsBox(vexa::Anchors& anchors, QWidget* control, int top, int groupHeight)
{
    // In the group's design the box spans x 249 to 711, leaving 5 pixels before the button at 716.
    anchors.place(control, QRect(249, top, 462, 24), QSize(kSettingsGroupWidth, groupHeight),
        Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
}

} // namespace

SettingsPage::SettingsPage(QWidget* parent)
    : ToolPage("tsConfigurar", parent)
{
    // A default-constructed Settings supplies every box's first value.
    const Settings defaults;
    createServiceGroups(defaults);

    // Only the first three groups' labels get their buddies here; the later groups set theirs
    // while they are built.
    lURLBase->setBuddy(eURLGTranslate);
    lIM->setBuddy(eIM);
    Label1->setBuddy(eURLStilus);
    Label7->setBuddy(eURLRAE);
    const struct {
        QWidget* widget;
        QString name;
    } names[] = {
        { this, QStringLiteral("Configuración") },
        { eURLGTranslate, QStringLiteral("URL base de consulta de Google Translator") },
        { btIrURLGT, QStringLiteral("Ir a la URL de Google Translator") },
        { eURLStilus, QStringLiteral("URL base de consulta de Stilus") },
        { btIrStilus, QStringLiteral("Ir a la URL de Stilus") },
        { eURLRAE, QStringLiteral("URL base de consulta del Buscon de RAE") },
        { btIrRae, QStringLiteral("Ir a la URL del Buscon de RAE") },
    };
    for (const auto& n : names)
        n.widget->setAccessibleName(n.name);

    // Each button's click runs its handler inside vexa::guarded, with the clicked button as the
    // argument.
    auto on = [this](QPushButton* sender, void (SettingsPage::*handler)(QObject*)) {
        connect(sender, &QPushButton::clicked, this,
            [this, sender, handler] { vexa::guarded([&] { (this->*handler)(sender); }); });
    };
    on(btIrURLGT, &SettingsPage::btIrURLGTClick);
    on(btIrStilus, &SettingsPage::btIrStilusClick);
    on(btIrRae, &SettingsPage::btIrRaeClick);
    // Changes to the engine, the manual language code and the Apertium address are all forwarded
    // to translationChanged.
    connect(cbMotor, &QComboBox::currentIndexChanged, this, &SettingsPage::translationChanged);
    for (QLineEdit* edit : { eIM, eURLApertium })
        connect(edit, &QLineEdit::textChanged, this, &SettingsPage::translationChanged);
}

Settings SettingsPage::settings() const
{
    Settings s;
    s.translatorAddress = eURLGTranslate->text();
    s.checkerAddress = eURLStilus->text();
    s.academyAddress = eURLRAE->text();
    s.manualLanguage = eIM->text();
    // The index converts straight to the enum, as in the reverse cast in createEngineGroup, so the
    // list entries must stay in the enum's order; the same holds for the dictionary.
    s.engine = EngineSetting(cbMotor->currentIndex());
    s.apertiumServer = eURLApertium->text();
    s.languageToolServer = eURLLanguageTool->text();
    s.motherTongue = eLenguaMaterna->text();
    s.languageToolPublic = ckbLTPublico->isChecked();
    s.dictionary = DictionarySetting(cbDiccionario->currentIndex());
    s.dictServer = eURLDict->text();
    return s;
}

// Each button opens the address currently typed in its row.
void SettingsPage::btIrURLGTClick(QObject*) { openSetting(eURLGTranslate->text()); }

void SettingsPage::btIrStilusClick(QObject*) { openSetting(eURLStilus->text()); }

void SettingsPage::btIrRaeClick(QObject*) { openSetting(eURLRAE->text()); }

void SettingsPage::createServiceGroups(const Settings& defaults)
{
    // The groups keep their designed places and scroll when the window is
    // smaller than they need.
    sbConfigurar = named(new QScrollArea(this), "sbConfigurar");
    sbConfigurar->setFrameShape(QFrame::NoFrame);
    sbConfigurar->setWidgetResizable(true);
    sbConfigurar->setMinimumSize(200, 120);
    // The focus goes to the boxes, and the area follows it.
    sbConfigurar->setFocusPolicy(Qt::NoFocus);
    // The scroll area covers the whole design area and follows all four edges.
    anchors().place(
        sbConfigurar, QRect(QPoint(), kDesign), kDesign, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    // The panel is created without a parent; setWidget hands it to the scroll area, which owns it
    // from then on.
    pnConfigurar = named(new QWidget, "pnConfigurar");
    sbConfigurar->setWidget(pnConfigurar);
    const QFont buttonFont = font();

    // The fields are references to members, so that group can assign the new widgets straight into
    // them.
    struct Row {
        QLabel*& label;
        const char* labelName;
        QLineEdit*& edit;
        const char* editName;
        QString text;
        QPushButton*& button;
        const char* buttonName;
    };
    // Builds one group with one address row: a caption label at (105, 30), a stretching box, and
    // an "Ir a..." button anchored top-right, which follows the box in tab order.
    auto group = [&](QGroupBox*& box, const char* name, const QString& caption, int top, int height, const Row& row) {
        box = settingsGroup(pnConfigurar, anchors(), name, caption, top, height);
        row.label = label(box, row.labelName, QStringLiteral("URL base de consulta"), QPoint(105, 30));
        row.edit = named(new QLineEdit(row.text, box), row.editName);
        placeSettingsBox(anchors(), row.edit, 25, height);
        row.button = named(new QPushButton(QStringLiteral("Ir a..."), box), row.buttonName);
        row.button->setFont(buttonFont);
        anchors().place(
            row.button, QRect(716, 24, 42, 25), QSize(kSettingsGroupWidth, height), Qt::TopEdge | Qt::RightEdge);
        vexa::placeCaption(row.label, row.edit, kFocusFrameSize);
        setTabOrder(row.edit, row.button);
    };
    group(GroupBox1, "GroupBox1", QStringLiteral("Google Translator"), 32, 85,
        { lURLBase, "lURLBase", eURLGTranslate, "eURLGTranslate", defaults.translatorAddress, btIrURLGT, "btIrURLGT" });
    // The Google group also has a second row. Its manual language box is 25 pixels wide and placed
    // with setGeometry, so it does not stretch with the group.
    lIM = label(GroupBox1, "lIM", QStringLiteral("Código idioma manual"), QPoint(105, 59));
    eIM = named(new QLineEdit(defaults.manualLanguage, GroupBox1), "eIM");
    eIM->setGeometry(249, 54, 25, 24);
    vexa::placeCaption(lIM, eIM, kFocusFrameSize);
    setTabOrder(btIrURLGT, eIM);
    group(GroupBox2, "GroupBox2",
        CheckerPage::serviceName() + QStringLiteral(" (Corrector ortográfico y gramatical de español)"), 160, 61,
        { Label1, "Label1", eURLStilus, "eURLStilus", defaults.checkerAddress, btIrStilus, "btIrStilus" });
    group(GroupBox3, "GroupBox3", QStringLiteral("Buscon de RAE"), 264, 61,
        { Label7, "Label7", eURLRAE, "eURLRAE", defaults.academyAddress, btIrRae, "btIrRae" });
    // This links the tab chain across groups: from the Google group to Stilus, and from Stilus's
    // button to RAE.
    setTabOrder(eIM, eURLStilus);
    setTabOrder(btIrStilus, eURLRAE);
    // The dictionary group must exist before the grammar group, whose tab order starts at eURLDict
    // and whose top follows the groups already placed.
    createEngineGroup(defaults);
    createDictionaryGroup(defaults);
    createGrammarGroup(defaults);

    // As high as its groups and a margin below them.
    int bottom = 0;
    // The panel is as tall as the lowest bottom of its direct children plus 27, and never shorter
    // than the design: a lowest group ending at row 660 gives 688.
    for (const QWidget* group : pnConfigurar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        bottom = qMax(bottom, group->geometry().bottom() + 1);
    const QSize groupsDesign(kDesign.width(), qMax(kDesign.height(), bottom + 27));
    pnConfigurar->setMinimumSize(vexa::smallestFittingSize(pnConfigurar, groupsDesign, anchors(), kFocusFrameSize));
}

void SettingsPage::createEngineGroup(const Settings& defaults)
{
    constexpr int height = 85;
    GroupBox4 = settingsGroup(pnConfigurar, anchors(), "GroupBox4", QStringLiteral("Motor de traducción"), 352, height);
    lMotor = label(GroupBox4, "lMotor", QStringLiteral("Traducir con"), QPoint(105, 30));
    cbMotor = named(new QComboBox(GroupBox4), "cbMotor");
    // Before anything asks for its accessible interface, which Qt then keeps.
    vexa::nameComboBoxForScreenReaders(cbMotor);
    cbMotor->addItems(vexa::engineSettingEntries());
    // The casts assume the engine entries follow EngineSetting's order; each detail becomes the
    // tooltip of the entry with the same index.
    cbMotor->setCurrentIndex(int(defaults.engine));
    const QStringList details = vexa::engineSettingDetails();
    for (int i = 0; i < details.size(); ++i)
        cbMotor->setItemData(i, details.at(i), Qt::ToolTipRole);
    lURLApertium = label(GroupBox4, "lURLApertium", QStringLiteral("URL del servidor Apertium"), QPoint(105, 59));
    eURLApertium = named(new QLineEdit(defaults.apertiumServer, GroupBox4), "eURLApertium");
    placeSettingsBox(anchors(), cbMotor, 25, height);
    placeSettingsBox(anchors(), eURLApertium, 54, height);
    vexa::placeCaption(lMotor, cbMotor, kFocusFrameSize);
    vexa::placeCaption(lURLApertium, eURLApertium, kFocusFrameSize);
    lMotor->setBuddy(cbMotor);
    lURLApertium->setBuddy(eURLApertium);
    cbMotor->setAccessibleName(QStringLiteral("Motor de traducción"));
    eURLApertium->setAccessibleName(QStringLiteral("URL del servidor Apertium"));
    // The chain continues from RAE's button, which createServiceGroups built just before this.
    setTabOrder(btIrRae, cbMotor);
    setTabOrder(cbMotor, eURLApertium);
    // The address only counts for the server entry.
    const auto serverChosen
        = [this] { eURLApertium->setEnabled(cbMotor->currentIndex() == int(EngineSetting::ApertiumServer)); };
    connect(cbMotor, &QComboBox::currentIndexChanged, eURLApertium, serverChosen);
    // Calling both lambdas once makes the first state match the default engine before any change
    // signal arrives.
    serverChosen();
    // The closed list tells what its entry does, as the open one does for each.
    const auto explainChoice = [this] { cbMotor->setToolTip(cbMotor->currentData(Qt::ToolTipRole).toString()); };
    connect(cbMotor, &QComboBox::currentIndexChanged, cbMotor, explainChoice);
    explainChoice();
}

void SettingsPage::createGrammarGroup(const Settings& defaults)
{
    constexpr int height = 85;
    // Below the lowest group so far, as far below as the groups above are apart.
    QWidget* groups = GroupBox4->parentWidget();
    int top = 0;
    for (const QGroupBox* g : groups->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        top = qMax(top, g->geometry().bottom() + 1 + 27);
    GroupBox6 = settingsGroup(groups, anchors(), "GroupBox6", QStringLiteral("Revisión gramatical"), top, height);
    lURLLanguageTool = label(GroupBox6, "lURLLanguageTool", QStringLiteral("URL del servidor"), QPoint(105, 30));
    eURLLanguageTool = named(new QLineEdit(defaults.languageToolServer, GroupBox6), "eURLLanguageTool");
    placeSettingsBox(anchors(), eURLLanguageTool, 25, height);
    lLenguaMaterna = label(GroupBox6, "lLenguaMaterna", QStringLiteral("Lengua materna"), QPoint(105, 59));
    eLenguaMaterna = named(new QLineEdit(defaults.motherTongue, GroupBox6), "eLenguaMaterna");
    // The mother tongue box is a fixed 50 pixels wide; the check box sits to its right at x 315,
    // as wide as its own text needs.
    eLenguaMaterna->setGeometry(249, 54, 50, 24);
    ckbLTPublico
        = named(new QCheckBox(QStringLiteral("Servicio público, con límites de uso"), GroupBox6), "ckbLTPublico");
    ckbLTPublico->setChecked(defaults.languageToolPublic);
    ckbLTPublico->setGeometry(315, 57, ckbLTPublico->sizeHint().width(), 17);
    vexa::placeCaption(lURLLanguageTool, eURLLanguageTool, kFocusFrameSize);
    vexa::placeCaption(lLenguaMaterna, eLenguaMaterna, kFocusFrameSize);
    lURLLanguageTool->setBuddy(eURLLanguageTool);
    lLenguaMaterna->setBuddy(eLenguaMaterna);
    eURLLanguageTool->setAccessibleName(QStringLiteral("URL del servidor LanguageTool"));
    eLenguaMaterna->setAccessibleName(QStringLiteral("Lengua materna (código de idioma)"));
    setTabOrder(eURLDict, eURLLanguageTool);
    setTabOrder(eURLLanguageTool, eLenguaMaterna);
    setTabOrder(eLenguaMaterna, ckbLTPublico);
}

void SettingsPage::createDictionaryGroup(const Settings& defaults)
{
    constexpr int height = 85;
    // The group is placed at 464, below the engine group, which ends at 352 + 85; its tab chain
    // continues from eURLApertium.
    GroupBox5 = settingsGroup(pnConfigurar, anchors(), "GroupBox5", QStringLiteral("Diccionario"), 464, height);
    lDiccionario = label(GroupBox5, "lDiccionario", QStringLiteral("Consultar en"), QPoint(105, 30));
    cbDiccionario = named(new QComboBox(GroupBox5), "cbDiccionario");
    // Before anything asks for its accessible interface, which Qt then keeps.
    vexa::nameComboBoxForScreenReaders(cbDiccionario);
    cbDiccionario->addItems(vexa::dictionarySettingEntries());
    cbDiccionario->setCurrentIndex(int(defaults.dictionary));
    lURLDict = label(GroupBox5, "lURLDict", QStringLiteral("Servidor de diccionarios (DICT)"), QPoint(105, 59));
    eURLDict = named(new QLineEdit(defaults.dictServer, GroupBox5), "eURLDict");
    eURLDict->setPlaceholderText(QStringLiteral("dict://servidor[:puerto]"));
    placeSettingsBox(anchors(), cbDiccionario, 25, height);
    placeSettingsBox(anchors(), eURLDict, 54, height);
    vexa::placeCaption(lDiccionario, cbDiccionario, kFocusFrameSize);
    vexa::placeCaption(lURLDict, eURLDict, kFocusFrameSize);
    lDiccionario->setBuddy(cbDiccionario);
    lURLDict->setBuddy(eURLDict);
    cbDiccionario->setAccessibleName(QStringLiteral("Diccionario"));
    eURLDict->setAccessibleName(QStringLiteral("Servidor de diccionarios (DICT)"));
    setTabOrder(eURLApertium, cbDiccionario);
    setTabOrder(cbDiccionario, eURLDict);
    // The DICT server only counts where this machine's answer is shown.
    const auto localChosen
        = [this] { eURLDict->setEnabled(cbDiccionario->currentIndex() != int(DictionarySetting::RaeOnly)); };
    connect(cbDiccionario, &QComboBox::currentIndexChanged, eURLDict, localChosen);
    localChosen();
    // This is connected after localChosen, and Qt calls slots in connection order, so the address
    // box is already enabled or disabled when dictionaryChanged runs.
    connect(cbDiccionario, &QComboBox::currentIndexChanged, this, &SettingsPage::dictionaryChanged);
}
