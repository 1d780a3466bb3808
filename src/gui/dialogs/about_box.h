// The about box: the program's title, its product and application versions (the build's project
// version), the systems it is made for, OK and a button that opens the maker's home page.
#pragma once

#include <QUrl>
#include <functional>
#include <string>
#include <string_view>

#include "gui/skin/flat_dialog.h"

class QLabel;
class CStaticTrans;
class CWBButton;

inline constexpr const char* kHomePageUrl = "https://www.orvento.com/tovalux/";

class CAboutBox : public CFlatDLG {
    Q_OBJECT

public:
    static constexpr int kWidth = 330;
    static constexpr int kHeight = 130;
    using UrlOpener = std::function<bool(const QUrl&)>;

    // `version` is the dotted version the labels show ("" shows none); `openUrl` opens the home
    // page (the desktop's browser when empty).
    explicit CAboutBox(std::string_view version, UrlOpener openUrl = {}, QWidget* parent = nullptr);

    // A dotted version as four numbers "a,b,c,d", missing parts 0 ("0.1.0" gives "0,1,0,0"); ""
    // when the text does not start with a number.
    static std::string VersionQuad(std::string_view dotted);

    CStaticTrans* TitleLabel() const { return m_title; }
    CStaticTrans* ProductLabel() const { return m_product; }
    CStaticTrans* ApplicationLabel() const { return m_application; }
    CStaticTrans* SystemLabel() const { return m_system; }
    CWBButton* OkButton() const { return m_ok; }
    CWBButton* HomeButton() const { return m_home; }

private:
    UrlOpener m_openUrl;
    CStaticTrans* m_title = nullptr;
    CStaticTrans* m_product = nullptr;
    CStaticTrans* m_application = nullptr;
    CStaticTrans* m_system = nullptr;
    CWBButton* m_ok = nullptr;
    CWBButton* m_home = nullptr;
};
