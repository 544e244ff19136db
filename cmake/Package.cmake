# The Debian package: cpack --config build/CPackConfig.cmake -B build/package makes
# velumine_VERSION_ARCH.deb from what `cmake --install` puts under /usr. Its dependencies are read
# from the shared libraries the launcher and libvelumine.so link (dpkg-shlibdeps), plus what is
# loaded at run time and so invisible to it: the font and the JDK's VM.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velumine)
set(CPACK_PACKAGE_VENDOR "Velumine")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "casual romance game: collect hearts, open the pages of a love story")
set(CPACK_PACKAGE_DESCRIPTION "Collect hearts, spend them to open the pages of a love story, read each scene character by character and reach the ending. Texts in Simplified Chinese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velumine developers <velumine@localhost>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libjvm.so lives in the JDK's own folder, where dpkg-shlibdeps finds no package for it.
get_filename_component(VELUMINE_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${VELUMINE_JVM_DIR})
# Loaded at run time, so dpkg-shlibdeps cannot see them: the JVM (JavaHost), SDL2_ttf (the text
# back end), SDL2_mixer (the audio player), ICU (line breaks) and fontconfig (the font lookup).
string(REGEX MATCH "^[0-9]+" VELUMINE_ICU_MAJOR "${ICU_VERSION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "openjdk-17-jre-headless, libsdl2-ttf-2.0-0, libsdl2-mixer-2.0-0, libicu${VELUMINE_ICU_MAJOR}, libfontconfig1, fonts-wqy-microhei | fonts-noto-cjk, fontconfig")
include(CPack)
