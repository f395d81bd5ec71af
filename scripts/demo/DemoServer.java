// A stand-in game server for trying the program on one machine: it speaks
// like one on its console (the ready line, joins and leaves, "stop"), listens
// on TCP port 25565 (or the first free one above it) and reports every
// connection as a player who joins and, when it closes, leaves. It is no game.
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.net.InetSocketAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.text.SimpleDateFormat;
import java.util.Date;
import java.util.concurrent.atomic.AtomicInteger;

public final class DemoServer {
    private static final AtomicInteger PLAYERS = new AtomicInteger();

    private static synchronized void log(String text) {
        String time = new SimpleDateFormat("HH:mm:ss").format(new Date());
        System.out.println("[" + time + "] [Server thread/INFO]: " + text);
        System.out.flush();
    }

    private static ServerSocket listen() throws IOException {
        for (int port = 25565; port < 25600; ++port) {
            try {
                ServerSocket socket = new ServerSocket();
                socket.bind(new InetSocketAddress(port));
                return socket;
            } catch (IOException taken) {
                // the next one
            }
        }
        throw new IOException("no free port from 25565 to 25599");
    }

    private static void serve(Socket client) {
        String name = "Player" + PLAYERS.incrementAndGet();
        InetSocketAddress peer = (InetSocketAddress) client.getRemoteSocketAddress();
        log(name + "[/" + peer.getAddress().getHostAddress() + ":" + peer.getPort()
                + "] logged in with entity id " + PLAYERS.get() + " at (0.5, 64.0, 0.5)");
        log(name + " joined the game");
        try (InputStream in = client.getInputStream()) {
            byte[] buffer = new byte[4096];
            while (in.read(buffer) >= 0) {
                // a game client's bytes go nowhere
            }
        } catch (IOException gone) {
            // the connection ended
        }
        log(name + " lost connection: Disconnected");
        log(name + " left the game");
    }

    public static void main(String[] args) throws IOException {
        log("Starting minecraft server version demo");
        ServerSocket server = listen();
        log("Starting Minecraft server on *:" + server.getLocalPort());
        Thread acceptor = new Thread(() -> {
            while (true) {
                try {
                    Socket client = server.accept();
                    new Thread(() -> serve(client)).start();
                } catch (IOException closed) {
                    return;
                }
            }
        });
        acceptor.setDaemon(true);
        acceptor.start();
        log("Done (0.1s)! For help, type \"help\" or \"?\"");
        BufferedReader console = new BufferedReader(new InputStreamReader(System.in, "UTF-8"));
        for (String line = console.readLine(); line != null; line = console.readLine()) {
            line = line.trim();
            if (line.equals("stop")) {
                break;
            }
            if (!line.isEmpty()) {
                log("Unknown command \"" + line + "\" (this is a demo server; \"stop\" ends it)");
            }
        }
        log("Stopping the server");
        server.close();
        System.exit(0);
    }
}
