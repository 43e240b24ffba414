pragma Singleton
import QtQuick
import Vantiro

// Shared look: text styles, colours, the large-window test and word lookups.
QtObject {
    id: ui

    readonly property string family: AppFonts.family

    // Text styles (size, weight, letter spacing). Screens take one and may
    // change only its size: Ui.style(Ui.titleLarge, 18).
    readonly property font headlineLarge: AppFonts.headlineLarge
    readonly property font headlineMedium: AppFonts.headlineMedium
    readonly property font headlineSmall: AppFonts.headlineSmall
    readonly property font titleLarge: AppFonts.titleLarge
    readonly property font titleMedium: AppFonts.titleMedium
    readonly property font titleSmall: AppFonts.titleSmall
    readonly property font bodyLarge: AppFonts.bodyLarge
    readonly property font bodyMedium: AppFonts.bodyMedium
    readonly property font bodySmall: AppFonts.bodySmall
    readonly property font displayLarge: AppFonts.displayLarge
    readonly property font displayMedium: AppFonts.displayMedium

    // A style with another pixel size (and optionally another weight).
    function style(base, size, weight) {
        return Qt.font({ family: base.family, pixelSize: size !== undefined ? size : base.pixelSize,
                         weight: weight !== undefined ? weight : base.weight,
                         letterSpacing: base.letterSpacing })
    }

    // Colours.
    readonly property color textColor: "#ffffff"
    readonly property color dimTextColor: "#99ffffff"
    readonly property color amber: "#ffc107"
    readonly property color accent: "#8e1a2b"        // dark red of the menu buttons
    readonly property color accentGlow: "#66ff5a6e"
    readonly property color panel: "#1b1440"         // dialog fill
    readonly property color panelBorder: "#b3ffffff"
    readonly property color focusRing: "#ffffff"
    readonly property color violet: "#130942"

    // The window's inner height, kept up to date by the window.
    property real windowHeight: 720
    property real windowWidth: 1280
    // Large-window test: true when the window is more than 720 high.
    readonly property bool isFullScreen: windowHeight > 720

    // The word table's text for `key`, or `fallback`. Bindings that call it
    // follow language switches (they depend on App.words).
    function getText(key, fallback) {
        const words = App.words
        const value = words[key]
        return (value === undefined || value === null) ? fallback : String(value)
    }

    // Lists are scrolled by dragging with the mouse as well as by the wheel.
    function setScrollBehavior(flickable) {
        flickable.interactive = true
        flickable.boundsBehavior = Flickable.StopAtBounds
        flickable.pressDelay = 0
    }

    // Picture address of an asset name ("logo.png").
    function image(name) {
        // The QR picture is drawn from the web site address, not stored.
        if (name === "qrcode.png")
            return "image://qrcode/"
        return "qrc:/assets/images/" + name
    }
}
