# Encodes one of the tests' moving pictures, named NAME-SIZE-BITRATE: three seconds
# of a test picture at 25 frames a second. The encoder runs on one thread, since
# its bytes follow its thread count, which would otherwise follow the machine's cores.
# cmake -DFFMPEG=PROGRAM -DPICTURE=h264-640x360-1500k -DOUTPUT=FILE -P encodepicture.cmake
string(REPLACE "-" ";" parts "${PICTURE}")
list(GET parts 0 codec)
list(GET parts 1 size)
list(GET parts 2 bitrate)
if(codec STREQUAL "hevc")
    set(encoder -c:v libx265 -x265-params log-level=error:pools=none:frame-threads=1)
else()
    set(encoder -c:v libx264 -threads 1)
endif()
execute_process(
    COMMAND "${FFMPEG}" -nostdin -v error -y -f lavfi -i testsrc2=size=${size}:rate=25 -t 3
            ${encoder} -preset veryfast -b:v ${bitrate} -pix_fmt yuv420p -f mpegts "${OUTPUT}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not encode ${PICTURE}: ${result}")
endif()
