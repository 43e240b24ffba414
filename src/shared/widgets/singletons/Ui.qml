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

    // Colours. Screens name no colour of their own; "transparent" (no fill at
    // all) is the one they may write.
    readonly property color textColor: "#ffffff"     // text and every white mark on the dark ground
    readonly property color dimTextColor: "#99ffffff"
    readonly property color amber: "#ffc107"
    readonly property color accent: "#8e1a2b"        // dark red of the menu buttons
    readonly property color accentGlow: "#66ff5a6e"
    readonly property color panel: "#1b1440"         // dialog fill
    readonly property color panelBorder: "#b3ffffff"
    readonly property color focusRing: "#ffffff"
    readonly property color violet: "#130942"        // window ground, top of the screen gradient
    readonly property color backgroundFoot: "#42000000" // bottom of the screen gradient

    // White veils over the ground, weakest first.
    readonly property color faintFill: "#0dffffff"   // idle check rows
    readonly property color episodeFill: "#14ffffff" // idle episode rows
    readonly property color lightInputFill: "#1affffff" // PIN fields on a dark panel
    readonly property color rowFill: "#1fffffff"     // idle list rows and tiles
    readonly property color rowFillHover: "#26ffffff" // hovered check and episode rows
    readonly property color buttonFill: "#33ffffff"  // round buttons, hovered entries, empty bars
    readonly property color seekTrack: "#3dffffff"   // the seek bar's unplayed and buffered part
    readonly property color rowFillSelected: "#40ffffff" // hovered or chosen list rows
    readonly property color buttonBorder: "#40ffffff"
    readonly property color separator: "#4dffffff"
    readonly property color switchOff: "#55ffffff"
    readonly property color softOutline: "#66ffffff" // glows, the search field, empty stars
    readonly property color outline: "#80ffffff"     // idle outlines, hints and short rules

    // Black veils, weakest first.
    readonly property color tileShade: "#26000000"   // poster tiles
    readonly property color panelShade: "#33000000"
    readonly property color iconShade: "#40000000"
    readonly property color toastFill: "#4d000000"   // floating notices
    readonly property color inputFill: "#59000000"
    readonly property color badgeShade: "#66000000"  // behind and around small badges
    readonly property color busyDim: "#8a000000"
    readonly property color detailPanelFill: "#8c000000"
    readonly property color controlShade: "#99000000" // the player's control panels
    readonly property color veil: "#b3000000"        // over pictures and video
    readonly property color modalDim: "#de000000"    // behind modal dialogs
    readonly property color veilColor: "#000000"     // veils that set their own opacity
    readonly property color videoBackground: "#000000"
    readonly property color textOutline: "#000000"   // text drawn straight over video

    // Other colours.
    readonly property color placeholder: "#2a2a2e"   // a picture not (yet) loaded
    readonly property color thumbnailFill: "#222222" // behind logos and episode pictures
    readonly property color checkedColor: "#2196f3"  // ticked boxes, switches on, "connected"
    readonly property color errorColor: "red"        // refused input and its message
    readonly property color markColor: "red"         // watched part, the chosen cast tile
    readonly property color progressRest: "grey"     // the unwatched part
    readonly property color liveBadge: "#d32f2f"
    readonly property color playlistTile: "#cc7b3fe4"
    readonly property color playlistTileHover: "#997b3fe4"
    readonly property color playlistTileGlow: "#33b388ff"
    readonly property color failureAccent: "#8b0000" // the start-up failure window's button
    readonly property color knobBorder: "#333333"
    // The colour picker's scales end in pure white and black whatever the look.
    readonly property color pureWhite: "#ffffff"
    readonly property color pureBlack: "#000000"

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
