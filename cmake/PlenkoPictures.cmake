# plenko_add_pictures(TARGET NAME PICTURE name svg size... [PICTURE name svg size...]...)
#
# Draws each SVG picture into PNGs at the pixel sizes listed (WIDTHxHEIGHT) while building and
# compiles them into TARGET as the resource NAME, at ":/pictures/<name>/<size>.png". The windows
# show these (src/ui/look/Pictures.h): drawing SVG at start would load Qt's SVG module and the
# maths it runs, about a megabyte of resident memory for a few fixed pictures.
function(plenko_add_pictures target resource)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/pictures)
    set(pngs)
    set(name)
    set(svg)
    foreach(word ${ARGN})
        if(word STREQUAL "PICTURE")
            set(name)
            set(svg)
        elseif(NOT name)
            set(name ${word})
        elseif(NOT svg)
            set(svg ${word})
        else()
            set(png ${folder}/${name}/${word}.png)
            add_custom_command(OUTPUT ${png}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/${name}
                COMMAND plenko_render_picture ${svg} ${word} ${png}
                DEPENDS plenko_render_picture ${svg}
                COMMENT "Drawing ${name} at ${word}"
                VERBATIM)
            list(APPEND pngs ${png})
        endif()
    endforeach()
    qt_add_resources(${target} ${resource} PREFIX /pictures BASE ${folder} FILES ${pngs})
endfunction()
