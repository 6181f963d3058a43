#pragma once

#include "ToolPage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// The settings page: the services' addresses, the translation engine, the
// dictionary and the grammar server, each a control that starts from the
// defaults of Settings. What the other pages read comes from settings().
class SettingsPage final : public ToolPage {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent);

    // The settings as the controls show them now.
    Settings settings() const;

    void btIrURLGTClick(QObject* Sender);
    void btIrStilusClick(QObject* Sender);
    void btIrRaeClick(QObject* Sender);

    // The groups scroll when the window is smaller than they need.
    QScrollArea* sbConfigurar = nullptr;
    QWidget* pnConfigurar = nullptr; // holds the groups
    QGroupBox* GroupBox1 = nullptr;
    QLabel* lURLBase = nullptr;
    QLineEdit* eURLGTranslate = nullptr;
    QPushButton* btIrURLGT = nullptr;
    QLabel* lIM = nullptr;
    QLineEdit* eIM = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* eURLStilus = nullptr;
    QPushButton* btIrStilus = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* eURLRAE = nullptr;
    QPushButton* btIrRae = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLabel* lMotor = nullptr;
    QComboBox* cbMotor = nullptr; // entries in the order of EngineSetting
    QLabel* lURLApertium = nullptr;
    QLineEdit* eURLApertium = nullptr;
    QGroupBox* GroupBox6 = nullptr; // Revisión gramatical
    QLabel* lURLLanguageTool = nullptr;
    QLineEdit* eURLLanguageTool = nullptr;
    QLabel* lLenguaMaterna = nullptr;
    QLineEdit* eLenguaMaterna = nullptr;
    QCheckBox* ckbLTPublico = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QLabel* lDiccionario = nullptr;
    QComboBox* cbDiccionario = nullptr; // entries in the order of DictionarySetting
    QLabel* lURLDict = nullptr;
    QLineEdit* eURLDict = nullptr;

signals:
    // The engine, the manual code or the Apertium server's address has changed.
    void translationChanged();
    // The dictionary choice has changed.
    void dictionaryChanged();

private:
    void createServiceGroups(const Settings& defaults);
    void createEngineGroup(const Settings& defaults);
    void createGrammarGroup(const Settings& defaults);
    void createDictionaryGroup(const Settings& defaults);
};
