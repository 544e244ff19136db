// The game's one door to the app's Java side: banner and screen sizes, interstitials, the review
// page, sharing a picture with a text, and screen-view analytics. Engine thread only.
#pragma once

class NativeSupport {
public:
    // The one instance, made on first use and never destroyed.
    static NativeSupport* getInstance();

    // Asked of the running activity. Each returns 0 when the Java side cannot answer
    // (no VM, no activity, missing method, or a Java exception).
    int getBannerHeight();  // the ad banner's height, device pixels
    int getBannerWidth();   // the ad banner's width, device pixels
    int getDeviceHeight();  // the screen's height, device pixels
    void viewInter();       // shows an interstitial ad

    // Class-level calls to the support class. Texts are UTF-8 and owned by the caller; a null
    // text is sent as "".
    static void openReview();
    // imagePath: the full path of a saved picture; text: the message posted with it.
    static void openTwitter_json(const char* imagePath, const char* text);
    // name: the screen's name, e.g. "GameScene".
    static void sendAnalyticsScreen(const char* name);

private:
    NativeSupport() = default;
};
